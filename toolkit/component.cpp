/*
 * Keeps each component's list of owned components and its naming rules: ownership decides who
 * frees whom, and a name must be unique within one owner, compared without regard to ASCII case.
 */
#include "toolkit/component.h"

#include <algorithm>

#include "platform/exception.h"

namespace tk {

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only a to z are folded, and std::equal over both ranges is false when lengths differ, so
    // "btnOK" matches "BTNok" but not "btnOK1".
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    return upper(x) == upper(y);
  });
}

TComponent::TComponent(TComponent* owner) { SetOwner(owner); }

TComponent::~TComponent() {
  destroying_ = true;
  DestroyComponents();
  SetOwner(nullptr);
}

void TComponent::DestroyComponents() {
  destroying_ = true;
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // Each child leaves the list and loses its owner before it is deleted, so its own destructor's
    // SetOwner(nullptr) has nothing to erase from the list being emptied.
    last->owner_ = nullptr;
    delete last;
  }
}

void TComponent::DetachComponents() {
  for (TComponent* component : components_) component->owner_ = nullptr;
  components_.clear();
}

void TComponent::SetOwner(TComponent* owner) {
  if (owner_ == owner) return;
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  owner_ = owner;
  // A moved component goes to the end of its new owner's list, and so is freed first.
  if (owner_) owner_->components_.push_back(this);
}

void TComponent::SetName(const std::string& name) {
  if (!name.empty() && owner_) {
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this)
      throw platform::Exception("A component named " + name + " already exists");
  }
  setObjectName(QString::fromStdString(name));
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : components_)
    if (SameName(component->Name(), name)) return component;
  return nullptr;
}

std::string TComponent::ClassName() const {
  std::string name = metaObject()->className();
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace tk
