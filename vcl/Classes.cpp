/*
 * Keeps a tree of owned components: each registers with its owner on construction, and its
 * destructor frees its own children, then unregisters.
 */
#include "Classes.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Children go first, while the list they take themselves off still exists.
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents()
{
    while (!components_.empty())
        delete components_.back(); // its destructor takes it off the list
}

bool TComponent::ReadProperty(const FormProperty&, FormLoader&)
{
    return false;
}

bool TComponent::AdoptChild(TComponent*)
{
    return false;
}

} // namespace vcl
