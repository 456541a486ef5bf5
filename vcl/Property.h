#pragma once
// Properties in the classic style: `Label2->Caption = text;` runs the
// control's setter, `Image1->Canvas->Pen` its getter.

#include <functional>
#include <utility>

namespace vcl {

template <class T>
class Property {
public:
    Property(std::function<T()> get, std::function<void(const T&)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    Property(const Property&) = delete;

    operator T() const { return get_(); }
    T operator()() const { return get_(); }
    Property& operator=(const T& value)
    {
        set_(value);
        return *this;
    }
    Property& operator=(const Property& other)
    {
        set_(other.get_());
        return *this;
    }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
};

/// A property that can only be read; `->` reaches through a pointer value.
template <class T>
class ReadOnlyProperty {
public:
    explicit ReadOnlyProperty(std::function<T()> get) : get_(std::move(get)) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = delete;
    ReadOnlyProperty& operator=(const ReadOnlyProperty&) = delete;

    operator T() const { return get_(); }
    T operator()() const { return get_(); }
    T operator->() const { return get_(); }

private:
    std::function<T()> get_;
};

} // namespace vcl
