// Pictures, progress bars and the busy animation.
#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "toolkit/control.h"

class QPainter;
class QProgressBar;
class QMovie;
class QLabel;

namespace tk {

// A picture from a file (PNG and the other formats Qt reads; path texts are mapped as every
// file access is) or a Qt resource (":/...").
class TImage : public TControl {
  Q_OBJECT
  Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
  Q_PROPERTY(bool Center READ Center WRITE SetCenter)
  Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)

 public:
  explicit TImage(TComponent* owner = nullptr);

  // Raises platform::FileError "Cannot load picture %s" for a file that is missing or that
  // holds no picture Qt can read.
  void LoadFromFile(const std::string& path);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool Center() const { return center_; }
  void SetCenter(bool center);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool proportional);

  void Paint(QPainter& painter);

 protected:
  bool ClickOnMouseUp() const override { return true; }

 private:
  QImage picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
};

class TProgressBar : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int Step READ Step WRITE SetStep)

 public:
  explicit TProgressBar(TComponent* owner = nullptr);

  int Min() const;
  void SetMin(int min);
  int Max() const;
  void SetMax(int max);
  int Position() const;
  // Kept within Min..Max.
  void SetPosition(int position);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  // Advances by Step; past Max it starts again at Min.
  void StepIt();

 private:
  QProgressBar* bar() const;
  int step_ = 10;
};

// A clip that Qt can play (an animated GIF), or, for a clip it cannot play, an indeterminate
// busy indicator while Active. Without a file nothing shows.
class TAnimate : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileNameQ WRITE SetFileNameQ)
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(bool Center READ Center WRITE SetCenter)

 public:
  explicit TAnimate(TComponent* owner = nullptr);
  ~TAnimate() override;

  std::string FileName() const { return fileName_.toStdString(); }
  // Raises platform::FileError "Cannot open AVI %s" when the file does not exist.
  void SetFileName(const std::string& fileName) { SetFileNameQ(QString::fromStdString(fileName)); }
  bool Active() const { return active_; }
  void SetActive(bool active);
  bool Center() const { return center_; }
  void SetCenter(bool center);
  void Play() { SetActive(true); }
  void Stop() { SetActive(false); }
  // True when the file is a clip Qt plays; false: the busy indicator stands in.
  bool Playable() const;
  // True while the busy indicator shows.
  bool ShowsBusyIndicator() const;

 private:
  QString FileNameQ() const { return fileName_; }
  void SetFileNameQ(const QString& fileName);
  void Update();

  QString fileName_;
  QMovie* movie_ = nullptr;
  QLabel* frame_ = nullptr;
  QProgressBar* busy_ = nullptr;
  bool active_ = false;
  bool center_ = true;
};

}  // namespace tk
