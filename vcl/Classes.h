#pragma once
// The roots of the class tree: objects, owned components, notify events.

#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class FormLoader;
struct FormProperty;

/// A component is owned by another and freed with it, last created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }

    std::string Name;

    /// The class name a form definition gives, e.g. "TImage".
    virtual const char* ClassName() const = 0;

    /// Sets one property read from a form definition. Returns false when the
    /// class has no property of that name; throws Exception on a bad value.
    virtual bool ReadProperty(const FormProperty& property, FormLoader& loader);

    /// Accepts a component defined inside this one's definition (menu items
    /// inside a menu). Returns false when this class holds none.
    virtual bool AdoptChild(TComponent* child);

    /// Runs once the whole definition is read and every reference resolved.
    virtual void Loaded() {}

protected:
    /// Frees the owned components; forms call it before they take their
    /// window down, so that no control outlives the widget it sits on.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

} // namespace vcl
