/*
 * TImage stores a QImage and draws it in Paint, scaling and placing it from Stretch, Proportional
 * and Center; its setters only store and invalidate. TProgressBar forwards range and position to a
 * QProgressBar, clamps positions and wraps StepIt back to Min. TAnimate stacks a QLabel that plays
 * a QMovie over an indeterminate QProgressBar, and Update chooses which of the two shows from the
 * movie, Active and FileName. HostFile is the one path mapping used for loading pictures and
 * clips.
 */
#include "toolkit/extra_controls.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>
#include <QStackedLayout>

#include "platform/exception.h"
#include "platform/paths.h"
#include "toolkit/painted_widget.h"

namespace tk {
namespace {

QString HostFile(const std::string& path) {
  // rfind with position 0 is a prefix test: only paths that start with ":/" are taken as
  // resources, and all others go through platform::HostPath.
  if (path.rfind(":/", 0) == 0) return QString::fromStdString(path);  // a Qt resource
  return QString::fromStdString(platform::HostPath(path));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* owner) : TControl(owner, new PaintedWidget<TImage>(this)) {
  Widget()->setGeometry(0, 0, 105, 105);
}

void TImage::LoadFromFile(const std::string& path) {
  QImage picture;
  // A missing file and a file Qt cannot read both fail the load and raise the same FileError.
  if (!picture.load(HostFile(path))) throw platform::FileError("Cannot load picture " + path);
  SetPicture(picture);
}

void TImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  Invalidate();
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  Invalidate();
}

void TImage::SetCenter(bool center) {
  center_ = center;
  Invalidate();
}

void TImage::SetProportional(bool proportional) {
  proportional_ = proportional;
  Invalidate();
}

void TImage::Paint(QPainter& painter) {
  // With no picture nothing is drawn, leaving the widget's background.
  if (picture_.isNull()) return;
  const QRect area = Widget()->rect();
  QSize size = picture_.size();
  // Stretch without Proportional fills the whole area; with Proportional the picture fits inside
  // keeping its aspect, so 200×100 in a 100×100 area draws at 100×50. Proportional has no effect
  // unless Stretch is set.
  if (stretch_) size = proportional_ ? size.scaled(area.size(), Qt::KeepAspectRatio) : area.size();
  QPoint at(0, 0);
  // The offset goes negative when the picture is larger than the area: 200 wide in 100 starts at x
  // = -50, so both sides are clipped equally.
  if (center_) at = QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(at, size), picture_);
}

// ---------------------------------------------------------------------------------------
// TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner, new QProgressBar) {
  Widget()->setGeometry(0, 0, 150, 17);
  bar()->setRange(0, 100);
  bar()->setValue(0);
  bar()->setTextVisible(false);
}

QProgressBar* TProgressBar::bar() const { return static_cast<QProgressBar*>(Widget()); }

int TProgressBar::Min() const { return bar() ? bar()->minimum() : 0; }
int TProgressBar::Max() const { return bar() ? bar()->maximum() : 0; }
int TProgressBar::Position() const { return bar() ? bar()->value() : 0; }

void TProgressBar::SetMin(int min) {
  if (bar()) bar()->setMinimum(min);
}

void TProgressBar::SetMax(int max) {
  if (bar()) bar()->setMaximum(max);
}

void TProgressBar::SetPosition(int position) {
  // Keeps the value in range: with 0..100, 150 sets 100 and -5 sets 0.
  if (bar()) bar()->setValue(std::clamp(position, Min(), Max()));
}

void TProgressBar::StepIt() {
  // With Min 0, Max 100 and Step 10, 95 steps to 105, which is past Max, so the bar returns to 0
  // instead of stopping at 100; landing exactly on 100 is kept.
  const int next = Position() + step_;
  SetPosition(next > Max() ? Min() : next);
}

// ---------------------------------------------------------------------------------------
// TAnimate

TAnimate::TAnimate(TComponent* owner) : TWinControl(owner, new QWidget) {
  Widget()->setGeometry(0, 0, 100, 80);
  // StackOne shows only the current page, so frame_ and busy_ never show together.
  auto* layout = new QStackedLayout(Widget());
  layout->setStackingMode(QStackedLayout::StackOne);
  frame_ = new QLabel;
  frame_->setAlignment(Qt::AlignCenter);
  busy_ = new QProgressBar;
  busy_->setRange(0, 0);  // indeterminate
  busy_->setTextVisible(false);
  layout->addWidget(frame_);
  layout->addWidget(busy_);
  Update();
}

TAnimate::~TAnimate() {
  // The QMovie is a child of the widget and goes with it; stopping it after the signals are
  // blocked keeps frame updates from reaching the control.
  ReleaseWidget();
  if (movie_) movie_->stop();
}

void TAnimate::SetFileNameQ(const QString& fileName) {
  // An empty name clears the clip without a check; a missing file raises before anything changes,
  // so the previous clip keeps playing.
  if (!fileName.isEmpty() && !QFile::exists(HostFile(fileName.toStdString())))
    throw platform::FileError("Cannot open AVI " + fileName.toStdString());
  fileName_ = fileName;
  delete movie_;
  movie_ = nullptr;
  if (!fileName.isEmpty()) {
    auto movie = std::make_unique<QMovie>(HostFile(fileName.toStdString()));
    // A movie Qt cannot read, or one with exactly one frame, is dropped while the file name stays
    // set, so Update shows the busy indicator instead while Active.
    if (movie->isValid() && movie->frameCount() != 1) {
      movie_ = movie.release();
      // From here the widget, not the unique_ptr, frees the movie.
      movie_->setParent(Widget());
    }
  }
  frame_->setMovie(movie_);
  Update();
}

bool TAnimate::Playable() const { return movie_ != nullptr; }

// isVisibleTo asks whether busy_ would show were the control shown, so the answer holds for a
// hidden control too.
bool TAnimate::ShowsBusyIndicator() const { return busy_ && busy_->isVisibleTo(Widget()) && active_ && !movie_ && !fileName_.isEmpty(); }

void TAnimate::SetActive(bool active) {
  active_ = active;
  Update();
}

void TAnimate::SetCenter(bool center) {
  center_ = center;
  frame_->setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void TAnimate::Update() {
  auto* layout = static_cast<QStackedLayout*>(Widget()->layout());
  // With a playable clip the label page shows: Active starts the movie, inactive pauses it on its
  // current frame.
  if (movie_) {
    layout->setCurrentWidget(frame_);
    if (active_)
      movie_->start();
    else
      movie_->setPaused(true);
    return;
  }
  // Without a movie the busy page shows only while Active with a file named; otherwise the empty
  // label shows, and busy_ is hidden so ShowsBusyIndicator reads false.
  const bool busy = active_ && !fileName_.isEmpty();
  layout->setCurrentWidget(busy ? static_cast<QWidget*>(busy_) : frame_);
  busy_->setVisible(busy);
}

}  // namespace tk
