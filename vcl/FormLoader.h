#pragma once
// Builds a form and its components from a form definition.

#include "Classes.h"
#include "FormDefinition.h"
#include "Graphics.h"

#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

class TForm;

/// What a form class tells the loader: its class name, the fields that
/// receive its components and the handlers its events may name.
struct FormBindings {
    std::string className;
    /// Assigns the component to the field; false when the field's type does not fit.
    std::vector<std::pair<std::string, std::function<bool(TComponent*)>>> fields;
    std::vector<std::pair<std::string, TNotifyEvent>> handlers;
};

/// A form class's table of fields and handlers, written once beside the
/// class, as the classic designer would publish them:
///   const Published<TForm1> published{"TForm1", {{"Image1", &TForm1::Image1}}, {{"Timer1Timer", &TForm1::Timer1Timer}}};
template <class Form>
class Published {
public:
    struct Field {
        template <class C>
        Field(const char* fieldName, C* Form::*member)
            : name(fieldName),
              assign([member](Form& form, TComponent* component) {
                  auto* typed = dynamic_cast<C*>(component);
                  if (typed)
                      form.*member = typed;
                  return typed != nullptr;
              })
        {
        }
        std::string name;
        std::function<bool(Form&, TComponent*)> assign;
    };
    struct Handler {
        const char* name;
        void (Form::*method)(TObject*);
    };

    Published(std::string className, std::vector<Field> fields, std::vector<Handler> handlers)
        : className_(std::move(className)), fields_(std::move(fields)), handlers_(std::move(handlers))
    {
    }

    FormBindings Bind(Form& form) const
    {
        FormBindings bindings{className_, {}, {}};
        for (const Field& f : fields_)
            bindings.fields.emplace_back(f.name, [&form, assign = f.assign](TComponent* c) { return assign(form, c); });
        for (const Handler& h : handlers_)
            bindings.handlers.emplace_back(h.name, [&form, method = h.method](TObject* sender) { (form.*method)(sender); });
        return bindings;
    }

private:
    std::string className_;
    std::vector<Field> fields_;
    std::vector<Handler> handlers_;
};

/// Reads one definition into one form. The components' ReadProperty
/// implementations call back into it to convert and check values.
class FormLoader {
public:
    /// Creates the components, sets their properties, binds fields and
    /// handlers. Any fault raises Exception naming the line and the reason.
    static void Load(TForm& form, std::string_view text, const FormBindings& bindings);

    int Integer(const FormProperty& property, int min = INT_MIN, int max = INT_MAX);
    std::string String(const FormProperty& property);
    bool Boolean(const FormProperty& property);
    TColor Color(const FormProperty& property);
    TNotifyEvent Handler(const FormProperty& property);
    /// Reads `Font.Name`, `Font.Height` and the like into `font`; false when
    /// the property is not one of the font's.
    bool Font(const FormProperty& property, TFont& font);
    /// A reference to another component by name, resolved once every
    /// component of the definition exists.
    void Reference(const FormProperty& property, std::function<bool(TComponent*)> resolve);

    [[noreturn]] static void Fail(int line, const std::string& reason);

private:
    FormLoader(TForm& form, const FormBindings& bindings);
    void readObject(TComponent& component, const FormObject& object);
    void createChildren(TComponent& parent, const FormObject& object);
    void resolveReferences();

    struct PendingReference {
        FormProperty property;
        std::function<bool(TComponent*)> resolve;
    };

    TForm& form_;
    const FormBindings& bindings_;
    std::vector<std::pair<std::string, TComponent*>> named_;
    std::vector<PendingReference> references_;
    std::vector<TComponent*> created_;
};

/// The component classes a definition may name, e.g. "TImage".
using ComponentFactory = TComponent* (*)(TComponent* owner);
ComponentFactory FindComponentClass(std::string_view className);

} // namespace vcl
