#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

#include "paste/clipboard_paste.h"

class QWidget;

namespace tarvex {

class TWindowServices;

// The question an imported picture with colours outside the entry's palette brings: keep the
// entry's palette (the picture mapped onto it, dithered when the box is ticked) or give the
// picture a new palette of its own, as an import always did. Nothing on Cancel or Escape.
class TPaletteChoice {
  Q_DECLARE_TR_FUNCTIONS(TPaletteChoice)

 public:
  static std::optional<TPasteColours> Ask(TWindowServices& services, QWidget* parent,
                                          const QString& entryName, const QString& fileName);

  // The texts of the buttons and the box, by which the tests find them.
  static QString KeepText() { return tr("Keep the entry's palette"); }
  static QString NewText() { return tr("New palette"); }
  static QString DitherText() { return tr("Dither (Floyd-Steinberg)"); }
};

}  // namespace tarvex
