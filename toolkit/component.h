// TComponent: the base of everything a form owns. A component made with an owner joins the
// owner's list in creation order; the owner frees what it owns, last made first, when it is
// destroyed. Names are compared without regard to ASCII case.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

class TComponent;
using TNotifyEvent = std::function<void(TComponent* Sender)>;

class TComponent : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ NameQ WRITE SetNameQ)
  Q_PROPERTY(int Tag READ Tag WRITE SetTag)

 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name() const { return objectName().toStdString(); }
  // Raises platform::Exception "A component named %s already exists" when the owner holds
  // another component of that name.
  void SetName(const std::string& name);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }
  TComponent* FindComponent(std::string_view name) const;
  // Moves this component to another owner (or none: the caller then owns it).
  void SetOwner(TComponent* owner);

  // The class's name without its namespace: "TButton", or "TfrmMain" for a form class
  // declared with Q_OBJECT in any namespace.
  std::string ClassName() const;
  virtual bool IsControl() const { return false; }
  // True from the start of the destructor on: events are no longer delivered.
  bool Destroying() const { return destroying_; }

 protected:
  // Frees the owned components, last made first.
  void DestroyComponents();
  void MarkDestroying() { destroying_ = true; }
  // Lets go of the owned components without freeing them (their owner becomes none).
  void DetachComponents();

 private:
  QString NameQ() const { return objectName(); }
  void SetNameQ(const QString& name) { SetName(name.toStdString()); }

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  int tag_ = 0;
  bool destroying_ = false;
};

// ASCII case-insensitive equality, as the class library compares component names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace tk
