/*
 * Builds the About box at fixed pixel positions: the artwork on top, the credit labels below it on
 * black. The constructor places and styles the labels, then InitAll sizes the box, fills in texts
 * and addresses and fits the labels to them. After that the active labels work by themselves,
 * following the cursor and opening their CmdExec.
 */
#include "widgets/about_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>

#include "support/settings.h"
#include "widgets/active_label.h"
#include "widgets/title_artwork.h"

namespace tarvex {

namespace {

const QColor Lime(0, 255, 0);
const QColor Yellow(255, 255, 0);
constexpr int DesignClientHeight = 281;

// The size is in pixels, like the label positions, so the text keeps its proportion to the layout
// whatever the font's point size was.
QFont BoldFont(const QFont& base) {
  QFont font = base;
  font.setBold(true);
  font.setPixelSize(13);
  return font;
}

void StyleActiveLabel(TOstActiveLabel& label) {
  label.setFont(BoldFont(label.font()));
  label.NotActiveColor = Lime;
  label.ActiveColor = Yellow;
  label.NotActiveBKColor = QColor(0, 0, 0);
  label.ActiveBKColor = QColor(0, 0, 0);
  label.setAutoFillBackground(false);
  label.setCursor(Qt::PointingHandCursor);
  // A point far outside the label makes it take its inactive colours now instead of at its first
  // look when shown. The colours must be assigned before this call.
  label.PollAt(QPoint(-100000, -100000));
}

}  // namespace

// The addresses are read once, here; a box already built keeps the ones it got.
TF_About::TF_About(QWidget* parent)
    : TF_About(parent, QString::fromStdString(HomePageUrl()),
               QString::fromStdString(AuthorMailLink())) {}

TF_About::TF_About(QWidget* parent, const QString& homePageUrl, const QString& authorMailLink)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      img(new QLabel(this)),
      L_BY(new QLabel(QCoreApplication::translate("tarvex::TF_About", "By"), this)),
      OAL_NAME(new TOstActiveLabel(this)),
      OAL_URL(new TOstActiveLabel(this)) {
  setWindowTitle(QCoreApplication::translate("tarvex::TF_About", "About..."));
  setModal(true);
  img->setPixmap(QPixmap::fromImage(TitleArtwork()));
  img->setGeometry(0, 0, TitleArtworkWidth, TitleArtworkHeight);

  L_BY->setFont(BoldFont(L_BY->font()));
  QPalette lime = L_BY->palette();
  lime.setColor(QPalette::WindowText, Lime);
  L_BY->setPalette(lime);
  L_BY->move(48, 240);

  StyleActiveLabel(*OAL_NAME);
  OAL_NAME->move(72, 240);
  StyleActiveLabel(*OAL_URL);
  OAL_URL->move(48, 256);
  InitAll(homePageUrl, authorMailLink);
}

void TF_About::InitAll(const QString& homePageUrl, const QString& authorMailLink) {
  img->move(0, img->y());
  // Takes the width from the artwork, so img must have its geometry by now. The height of 281
  // leaves room for the label rows at y 240 and 256.
  setFixedSize(img->width(), DesignClientHeight);
  QPalette black = palette();
  black.setColor(QPalette::Window, QColor(0, 0, 0));
  setPalette(black);
  setAutoFillBackground(true);

  OAL_NAME->setText(QStringLiteral("Ostrel"));
  OAL_NAME->CmdExec = authorMailLink;
  OAL_URL->setText(homePageUrl);
  OAL_URL->CmdExec = homePageUrl;
  // Must follow setText. An active label tests the cursor against its own width and height, so a
  // label wider than its text would light up beside it.
  for (QLabel* label : {L_BY, static_cast<QLabel*>(OAL_NAME), static_cast<QLabel*>(OAL_URL)}) {
    label->adjustSize();
  }
}

}  // namespace tarvex
