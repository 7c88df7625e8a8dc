/*
 * Builds and runs the modal dialog that waits for an integration file. The constructor places
 * every control at a fixed position, draws the banner and the round-trip picture in code, and
 * shrinks fonts until each text fits its box. FormShow then puts the awaited file name in the
 * label and starts a file-poll timer. The timer's file-found event closes the dialog with OK, the
 * stop callback checked on each tick closes it with Abort, and the button closes it with Cancel
 * after a confirmation. WaitForIntegrationFile must set the file name, interval and stop callback
 * before ShowModal, because FormShow reads them when the dialog appears.
 */
#include "upvex/gui/wait_dialog.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <memory>

#include "foundation/win_ui_gen.h"
#include "platform/files.h"
#include "toolkit/color.h"
#include "upvex/integration_dialogs.h"
#include "upvex/gui/file_poll_timer.h"

namespace zuv {
namespace {

// Handed to the timer as a time-out in seconds: 3600 s is one hour.
constexpr std::uint32_t kTimeOutSeconds = 3600;

const QColor kVantoraBlue(0x1F, 0x4E, 0x8C);
const QColor kVantoraSky(0x8F, 0xB8, 0xE6);

// The banner across the top: the product's name on a gradient that fades into the white
// dialog.
QImage BannerPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // White first, because the gradient covers only a band: with height 81, fillRect spans rows 8 to
  // 68 and leaves white rows above and below.
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fade(0, 0, width, 0);
  fade.setColorAt(0.0, kVantoraBlue);
  // Blue at the left edge and sky blue at 60% of the width, fading to white at the right edge, so
  // the banner's right end melts into the white form.
  fade.setColorAt(0.6, kVantoraSky);
  fade.setColorAt(1.0, Qt::white);
  painter.fillRect(QRect(0, 8, width, height - 20), fade);
  QFont title("Tahoma");
  title.setPixelSize(26);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRect(20, 8, width - 40, height - 20), Qt::AlignLeft | Qt::AlignVCenter,
                   "Vantora");
  QFont subtitle("Tahoma");
  subtitle.setPixelSize(13);
  painter.setFont(subtitle);
  // Starts at x 150, right of the title drawn from x 20. Both boxes share the same band, so the
  // two texts sit vertically centred on one line.
  painter.drawText(QRect(150, 8, width - 170, height - 20), Qt::AlignLeft | Qt::AlignVCenter,
                   "Online Rating");
  return picture;
}

// Under the banner: the round trip, management system to Vantora and back.
QImage RoundTripPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font("Tahoma");
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  // Two 170-pixel boxes at the picture's edges. With width 521 the right box starts at 351, so the
  // arrows run from x0 = 169 + 12 = 181 to x1 = 351 - 12 = 339.
  const QRect left(0, 6, 170, height - 12);
  const QRect right(width - 170, 6, 170, height - 12);
  for (const QRect& box : {left, right}) {
    painter.setPen(QPen(kVantoraBlue, 1.5));
    painter.setBrush(QColor(0xEE, 0xF4, 0xFB));
    painter.drawRoundedRect(box, 6, 6);
  }
  painter.setPen(kVantoraBlue);
  painter.drawText(left, Qt::AlignCenter, "Management System");
  painter.drawText(right, Qt::AlignCenter, "Vantora");
  // Two arrows between the boxes: out on the upper line, back on the lower.
  const int x0 = left.right() + 12, x1 = right.left() - 12;
  const int yOut = height / 2 - 6, yBack = height / 2 + 6;
  painter.setPen(QPen(kVantoraSky.darker(130), 2));
  painter.drawLine(x0, yOut, x1, yOut);
  painter.drawLine(x0, yBack, x1, yBack);
  painter.setBrush(kVantoraSky.darker(130));
  QPainterPath heads;
  // Each head is a filled triangle 8 px long and 8 px high: the upper arrow points right at x1,
  // the lower one points left at x0.
  heads.moveTo(x1, yOut);
  heads.lineTo(x1 - 8, yOut - 4);
  heads.lineTo(x1 - 8, yOut + 4);
  heads.closeSubpath();
  heads.moveTo(x0, yBack);
  heads.lineTo(x0 + 8, yBack - 4);
  heads.lineTo(x0 + 8, yBack + 4);
  heads.closeSubpath();
  painter.drawPath(heads);
  return picture;
}

// The dialog's texts were laid out for the fonts of another desktop; where the font standing
// in for them is wider, the text is set smaller until it fits its box, so nothing is cut off.
void FitFontToBox(tk::TControl& control, const QString& text, int flags, QSize box) {
  QFont font = control.Font()->ToQFont();
  constexpr int kSmallest = 8;
  // Steps down one pixel at a time while the text's bounding box, laid out with these flags, is
  // wider or taller than the box. It stops at 8 px even if the text still does not fit.
  while (font.pixelSize() > kSmallest) {
    const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), box), flags, text);
    if (needed.width() <= box.width() && needed.height() <= box.height()) break;
    font.setPixelSize(font.pixelSize() - 1);
  }
  // Written back as a negative height, the same pixel-size form the constructor uses, such as -11
  // for the form's font.
  control.Font()->SetHeight(-font.pixelSize());
}

}  // namespace

TfrmIntegrationPoll::TfrmIntegrationPoll(tk::TComponent* owner) : tk::TForm(owner) {
  SetName("frmIntegrationPoll");
  SetCaption("Vantora Integration");
  SetBorderStyle(tk::bsDialog);
  SetBorderIcons(tk::TBorderIcons());
  SetPosition(tk::poScreenCenter);
  SetColor(tk::clWhite);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetClientWidth(581);
  SetClientHeight(303);

  lblFilename = tk::Make<tk::TLabel>(this, this, "lblFilename");
  lblFilename->SetAutoSize(false);
  lblFilename->SetWordWrap(true);
  lblFilename->SetBounds(24, 264, 345, 27);
  lblFilename->SetCaption("Waiting for...");

  Image1 = tk::Make<tk::TImage>(this, this, "Image1");
  // Placed at y -8 so the picture's top 8 white rows fall outside the client area and the gradient
  // band starts at the dialog's top edge.
  Image1->SetBounds(0, -8, 579, 81);
  Image1->SetPicture(BannerPicture(579, 81));

  Label2 = tk::Make<tk::TLabel>(this, this, "Label2");
  Label2->SetAutoSize(false);
  Label2->SetWordWrap(true);
  Label2->SetBounds(24, 142, 508, 80);
  Label2->Font()->SetName("MS Sans Serif");
  Label2->Font()->SetHeight(-15);
  Label2->SetCaption(
      "In Vantora, click the Export button along the top of the Plan Summary page to send the "
      "data back to your Management System.\r\n\r\nThis popup box will wait for your Vantora "
      "file.  Do not Cancel this unless you want to avoid importing the Rating data back into "
      "your Management System.");

  // Runs after the caption is set, because it measures that caption against the label's 508 by 80
  // box.
  FitFontToBox(*Label2, QString::fromStdString(Label2->Caption()), Qt::TextWordWrap,
               QSize(Label2->Width(), Label2->Height()));

  Image2 = tk::Make<tk::TImage>(this, this, "Image2");
  Image2->SetBounds(24, 79, 521, 42);
  Image2->SetPicture(RoundTripPicture(521, 42));

  XiButton1 = tk::Make<tk::TButton>(this, this, "XiButton1");
  XiButton1->SetBounds(400, 261, 161, 30);
  XiButton1->SetCaption("&Cancel Round Trip Integration");
  // Esc presses this button, so it also goes through the confirmation in XiButton1Click.
  XiButton1->SetCancel(true);
  // The button's colour scheme: white faces in every state, a silver border, black text.
  XiButton1->Widget()->setStyleSheet(
      "QPushButton { background-color: white; color: black; border: 1px solid silver;"
      " border-radius: 2px; padding: 2px 6px; }"
      "QPushButton:hover, QPushButton:pressed, QPushButton:disabled, QPushButton:focus"
      " { background-color: white; color: black; border: 1px solid silver; }");
  // Room for the border and the padding of the style above.
  FitFontToBox(*XiButton1, QString::fromStdString(XiButton1->Caption()),
               Qt::TextSingleLine | Qt::TextShowMnemonic,
               QSize(XiButton1->Width() - 16, XiButton1->Height() - 6));
  XiButton1->OnClick = [this](tk::TComponent* sender) { XiButton1Click(sender); };

  OnShow = [this](tk::TComponent* sender) { FormShow(sender); };
}

void TfrmIntegrationPoll::FormShow(tk::TComponent*) {
  lblFilename->SetCaption(WaitingForText(fFileName));
  // A path of this machine can be longer than the label's two lines.
  FitFontToBox(*lblFilename, QString::fromStdString(lblFilename->Caption()),
               Qt::TextWordWrap,
               QSize(lblFilename->Width(), lblFilename->Height()));
  // Made on show, not in the constructor, so it takes the interval and file name that were set
  // after construction.
  fTimer = new TFilePollTimer(this);
  fTimer->SetInterval(fPollInterval);
  fTimer->OnFileFound = [this](tk::TComponent*) { SetModalResult(platform::ModalResult::OK); };
  // Polling goes on while the file may still come.
  fTimer->SetOnTimer([this](tk::TComponent*) {
    // An empty callback never stops the wait. The timer is disabled first, so no later tick fires
    // once Abort is set.
    if (fStopWaiting && fStopWaiting()) {
      fTimer->SetEnabled(false);
      SetModalResult(platform::ModalResult::Abort);
    }
  });
  fTimer->SetTimeOut(kTimeOutSeconds);
  fTimer->SetFileName(fFileName);
  // Enabled last, so the first tick already has the interval, time-out and file name.
  fTimer->SetEnabled(true);
}

void TfrmIntegrationPoll::XiButton1Click(tk::TComponent*) {
  // Answering no leaves the dialog open with its timer still running.
  if (ConfirmDialog("The updated data from Rating will not appear in your Management System.  "
                    "Are you sure you want to Cancel?"))
    SetModalResult(platform::ModalResult::Cancel);
}

bool WaitForIntegrationFile(const std::string& fileName, std::uint32_t pollIntervalMs,
                            const std::function<bool()>& stopWaiting) {
  // Made with no owner and destroyed by the unique_ptr when the function returns.
  const auto dialog = std::make_unique<TfrmIntegrationPoll>();
  dialog->SetFileName(fileName);
  dialog->SetPollInterval(pollIntervalMs);
  dialog->SetStopWaiting(stopWaiting);
  dialog->ShowModal();
  // The outcome is decided by the file itself, not by the modal result: a file that arrives as the
  // user cancels still gives true, while Abort or Cancel without the file gives false.
  return platform::FileExists(fileName);
}

}  // namespace zuv
