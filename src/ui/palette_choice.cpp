/*
 * Puts the question in a modal message box and turns the answer into a TPasteColours. Ask builds
 * the box, lets TWindowServices run it, and only then reads the clicked button and the tick box.
 * Nothing is kept between calls.
 */
#include "ui/palette_choice.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "archive/front_end.h"
#include "ui/window_services.h"

namespace tarvex {

std::optional<TPasteColours> TPaletteChoice::Ask(TWindowServices& services, QWidget* parent,
                                                 const QString& entryName,
                                                 const QString& fileName) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromLatin1(ProductTitle.data(), qsizetype(ProductTitle.size())));
  box.setIcon(QMessageBox::NoIcon);
  box.setText(tr("%1 has colours that are not in the palette of %2.").arg(fileName, entryName));
  box.setInformativeText(
      tr("Keep the entry's palette, so that the game's other pictures that share it stay right, "
         "or give the picture a new palette of its own?"));
  QPushButton* keep = box.addButton(KeepText(), QMessageBox::AcceptRole);
  // Both answers carry AcceptRole, so the role cannot tell them apart; the code below compares the
  // button pointers.
  box.addButton(NewText(), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(keep);
  box.setEscapeButton(cancel);
  auto* dither = new QCheckBox(DitherText(), &box);
  dither->setObjectName("dither");
  box.setCheckBox(dither);
  services.ShowModal(box);
  QAbstractButton* clicked = box.clickedButton();
  // A box that ended without a clicked button counts as cancelled.
  if (clicked == nullptr || clicked == cancel) return std::nullopt;
  TPasteColours colours;
  colours.keepEntryPalette = clicked == keep;
  // The tick counts only with the kept palette: New palette with the box ticked still gives dither
  // false.
  colours.dither = colours.keepEntryPalette && dither->isChecked();
  return colours;
}

}  // namespace tarvex
