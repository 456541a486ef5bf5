/*
 * Builds a live form from the text of its definition. The text is parsed into a tree of objects,
 * which is walked from the root down: an object's properties go to its component's ReadProperty,
 * which calls back into the converters here, and then its children are created, tied to the form's
 * fields and read in turn. References between components are queued during the walk and resolved
 * after it, so a name may be used before its object appears. Any mismatch raises through Fail with
 * the line of the offending object or property.
 */
#include "FormLoader.h"

#include "Buttons.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "FormLexer.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>

namespace vcl {

namespace {

// Gives the constructors one common function type, since a constructor's own address cannot be
// taken. Each class used here needs a constructor that accepts the owner.
template <class T>
TComponent* make(TComponent* owner)
{
    return new T(owner);
}

// Names are compared letter for letter, so "tlabel" does not find TLabel. The views point at
// string literals and stay valid for the whole run.
struct ClassEntry {
    std::string_view name;
    ComponentFactory factory;
};

// Every class a definition may name; a class not listed here is a fault of
// the definition, not a reason to guess.
const ClassEntry componentClasses[] = {
    {"TBitBtn", make<TBitBtn>},
    {"TImage", make<TImage>},
    {"TLabel", make<TLabel>},
    {"TMainMenu", make<TMainMenu>},
    {"TMenuItem", make<TMenuItem>},
    {"TTimer", make<TTimer>},
};

struct NamedColor {
    std::string_view name;
    TColor color;
};

const NamedColor namedColors[] = {
    {"clBlack", clBlack},
    {"clBlue", clBlue},
    {"clRed", clRed},
    {"clWhite", clWhite},
    {"clWindowText", clWindowText},
};

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

} // namespace

// Returns null for a class that is not in the table; createChildren turns that into a fault,
// because it knows the line.
ComponentFactory FindComponentClass(std::string_view className)
{
    for (const ClassEntry& entry : componentClasses)
        if (entry.name == className)
            return entry.factory;
    return nullptr;
}

// Both references are kept, not copied, so the form and the bindings must outlive the loader. Load
// meets this by keeping the loader as a local.
FormLoader::FormLoader(TForm& form, const FormBindings& bindings) : form_(form), bindings_(bindings) {}

// The loader's faults read like the parser's: one place says where in the
// definition they are.
void FormLoader::Fail(int line, const std::string& reason)
{
    // This call throws and never returns, which is why the converters below can end in Fail
    // without returning a value.
    formdef::fail(line, reason);
}

// The order of the steps matters: class check, tree walk, references, field check, and the Loaded
// calls last, when nothing in the definition can fail any more.
void FormLoader::Load(TForm& form, std::string_view text, const FormBindings& bindings)
{
    const FormObject root = ParseFormDefinition(text);
    // Checked before the form is touched, so a definition for another class changes nothing in it.
    if (root.className != bindings.className)
        Fail(root.line, "the form is of class " + quoted(root.className) + ", expected " + quoted(bindings.className));

    FormLoader loader(form, bindings);
    // The form joins the list of names first. A child can then not take the form's name, and a
    // reference may point at the form itself.
    form.Name = root.name;
    loader.named_.emplace_back(root.name, &form);
    loader.readObject(form, root);
    loader.resolveReferences();

    // The counterpart of the check in createChildren. There a component without a field is
    // refused, here a field without a component, so a field such as Image1 cannot stay unset
    // unnoticed.
    for (const auto& [field, assign] : bindings.fields) {
        const bool defined = std::any_of(loader.named_.begin(), loader.named_.end(),
                                         [&name = field](const auto& named) { return named.first == name; });
        if (!defined)
            Fail(root.line, "the definition has no component for the field " + quoted(field) + " of " + bindings.className);
    }

    // Components are told in the order they were created, a parent before its children, and the
    // form comes last so that it can rely on theirs being done.
    for (TComponent* component : loader.created_)
        component->Loaded();
    form.Loaded();
}

// Properties are applied in the order they are written, before any child exists. ReadProperty
// returns false for a name it does not know, while a bad value raises from the converter itself.
void FormLoader::readObject(TComponent& component, const FormObject& object)
{
    for (const FormProperty& property : object.properties)
        if (!component.ReadProperty(property, *this))
            Fail(property.line, std::string(component.ClassName()) + " has no property " + quoted(property.name));
    createChildren(component, object);
}

void FormLoader::createChildren(TComponent& parent, const FormObject& object)
{
    for (const FormObject& child : object.children) {
        ComponentFactory factory = FindComponentClass(child.className);
        if (!factory)
            Fail(child.line, "unknown class " + quoted(child.className));
        // The names cover the whole form, not just the siblings: a menu item nested two levels
        // down still clashes with a label of the same name.
        for (const auto& named : named_)
            if (named.first == child.name)
                Fail(child.line, "a second component named " + quoted(child.name));

        const auto field = std::find_if(bindings_.fields.begin(), bindings_.fields.end(),
                                        [&child](const auto& f) { return f.first == child.name; });
        if (field == bindings_.fields.end())
            Fail(child.line, bindings_.className + " has no field " + quoted(child.name));

        // The form owns the component at every depth of nesting; the parent matters only for the
        // attachment below.
        TComponent* component = factory(&form_);
        component->Name = child.name;
        created_.push_back(component);
        named_.emplace_back(child.name, component);
        // The assignment refuses a component of the wrong type, for example a TImage for a field
        // declared as TLabel pointer.
        if (!field->second(component))
            Fail(child.line, "the field " + quoted(child.name) + " of " + bindings_.className + " is not a " + child.className);

        // Children of the form go into its window if they are controls, and are otherwise merely
        // owned. Deeper children must be accepted by their parent. This happens before the child's
        // own properties are read, so a control enters the window with the bounds its constructor
        // gave it.
        if (&parent == &form_) {
            if (auto* control = dynamic_cast<TControl*>(component))
                form_.InsertControl(*control);
        } else if (!parent.AdoptChild(component)) {
            Fail(child.line, std::string("a ") + parent.ClassName() + " cannot hold other components");
        }
        readObject(*component, child);
    }
}

// Runs after the walk, when every component is named and attached. The stored callback judges
// whether the component found has a suitable type and returns false if not.
void FormLoader::resolveReferences()
{
    for (const PendingReference& pending : references_) {
        const auto named = std::find_if(named_.begin(), named_.end(),
                                        [&](const auto& n) { return n.first == pending.property.value.text; });
        if (named == named_.end())
            Fail(pending.property.line, "no component named " + quoted(pending.property.value.text));
        if (!pending.resolve(named->second))
            Fail(pending.property.line, quoted(pending.property.value.text) + " cannot be the " + pending.property.name);
    }
}

// Both limits are included, and the range is tested before the value is narrowed to int. With
// limits -1000 and 1000, -13 passes and 1001 raises.
int FormLoader::Integer(const FormProperty& property, int min, int max)
{
    const FormValue& value = property.value;
    if (value.kind != FormValue::Integer || value.integer < min || value.integer > max)
        Fail(property.line, quoted(property.name) + " must be an integer from " + std::to_string(min) + " to " +
                                std::to_string(max));
    return static_cast<int>(value.integer);
}

std::string FormLoader::String(const FormProperty& property)
{
    if (property.value.kind != FormValue::String)
        Fail(property.line, quoted(property.name) + " must be a string");
    return property.value.text;
}

// Just these two spellings count; the integers 0 and 1 are refused.
bool FormLoader::Boolean(const FormProperty& property)
{
    if (property.value.kind == FormValue::Identifier) {
        if (property.value.text == "True")
            return true;
        if (property.value.text == "False")
            return false;
    }
    Fail(property.line, quoted(property.name) + " must be True or False");
}

// Takes a name from the table or a number from 0 to 0xFFFFFF, so 16777215 is accepted and 16777216
// raises.
TColor FormLoader::Color(const FormProperty& property)
{
    const FormValue& value = property.value;
    if (value.kind == FormValue::Identifier) {
        for (const NamedColor& named : namedColors)
            if (named.name == value.text)
                return named.color;
        Fail(property.line, "unknown colour " + quoted(value.text));
    }
    if (value.kind == FormValue::Integer && value.integer >= 0 && value.integer <= 0xFFFFFF)
        return static_cast<TColor>(value.integer);
    Fail(property.line, quoted(property.name) + " must be a colour");
}

// The handler returned is already bound to its form, so the component can store it and call it
// with just the sender.
TNotifyEvent FormLoader::Handler(const FormProperty& property)
{
    if (property.value.kind != FormValue::Identifier)
        Fail(property.line, quoted(property.name) + " must name a handler");
    for (const auto& [name, handler] : bindings_.handlers)
        if (name == property.value.text)
            return handler;
    Fail(property.line, bindings_.className + " has no handler " + quoted(property.value.text));
}

// False means that the name is not a font property and lets the caller try other names. A known
// name with a bad value raises instead.
bool FormLoader::Font(const FormProperty& property, TFont& font)
{
    const std::string& name = property.name;
    if (name == "Font.Name") {
        font.Name = String(property);
    } else if (name == "Font.Height") {
        font.Height = Integer(property, -1000, 1000);
    } else if (name == "Font.Color") {
        font.Color = Color(property);
    } else if (name == "Font.Charset") {
        // One of three names or a number from 0 to 255, the latter checked by Integer.
        const FormValue& value = property.value;
        if (value.kind == FormValue::Identifier && value.text == "DEFAULT_CHARSET")
            font.Charset = DEFAULT_CHARSET;
        else if (value.kind == FormValue::Identifier && value.text == "RUSSIAN_CHARSET")
            font.Charset = RUSSIAN_CHARSET;
        else if (value.kind == FormValue::Identifier && value.text == "ANSI_CHARSET")
            font.Charset = ANSI_CHARSET;
        else if (value.kind == FormValue::Integer)
            font.Charset = static_cast<TFontCharset>(Integer(property, 0, 255));
        else
            Fail(property.line, "unknown character set " + quoted(value.text));
    } else if (name == "Font.Style") {
        if (property.value.kind != FormValue::Set)
            Fail(property.line, "'Font.Style' must be a set such as [fsBold]");
        // The set is collected apart and assigned whole, so it replaces the earlier style, and an
        // unknown element raises before the font's style changes. Repeating an element has no
        // further effect.
        TFontStyles style;
        for (const std::string& element : property.value.set) {
            if (element == "fsBold")
                style.bold = true;
            else if (element == "fsItalic")
                style.italic = true;
            else if (element == "fsUnderline")
                style.underline = true;
            else if (element == "fsStrikeOut")
                style.strikeOut = true;
            else
                Fail(property.line, "unknown font style " + quoted(element));
        }
        font.Style = style;
    } else {
        return false;
    }
    return true;
}

// The kind of value is checked at once, the name only in resolveReferences. The property is copied
// into the queue so that its line and text are at hand for messages then.
void FormLoader::Reference(const FormProperty& property, std::function<bool(TComponent*)> resolve)
{
    if (property.value.kind != FormValue::Identifier)
        Fail(property.line, quoted(property.name) + " must name a component");
    references_.push_back({property, std::move(resolve)});
}

} // namespace vcl
