// A widget whose control paints it: paintEvent hands a painter to Owner::Paint.
#pragma once

#include <QPainter>
#include <QWidget>

namespace tk {

template <class Owner>
class PaintedWidget : public QWidget {
 public:
  explicit PaintedWidget(Owner* owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (owner_->Destroying()) return;
    QPainter painter(this);
    owner_->Paint(painter);
  }

 private:
  Owner* owner_;
};

}  // namespace tk
