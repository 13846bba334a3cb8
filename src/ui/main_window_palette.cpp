// The palette of the picture on display: View > Palette, File > Export Palette..., and the
// picture's form in its tooltip.

#include <QFileInfo>
#include <QMenu>
#include <algorithm>

#include "colour/palette_files.h"
#include "ui/main_window.h"
#include "ui/palette_window.h"
#include "ui/picture_view.h"
#include "ui/text_search_panel.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

// Marks the palette entries that the pixels of a raster with a palette use.
std::vector<bool> UsedEntries(const TUniDIB& raster) {
  // One flag per colour the raster counts, all unset until a pixel names the entry. The 8-bit case
  // reads whole bytes; smaller depths are unpacked bit by bit further down.
  std::vector<bool> used(static_cast<std::size_t>(raster.NumColors()), false);
  const int bits = raster.BitCount();
  if (bits == 8) {
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
      const std::uint8_t* row = raster.Row(y);
      for (std::int32_t x = 0; x < raster.Width(); ++x) {
        // A pixel byte can name an index past a short palette. Such a pixel marks nothing, where
        // an unchecked write would run past the end of the vector.
        if (row[x] < used.size()) used[row[x]] = true;
      }
    }
    return used;
  }
  // The unpacking needs a depth that divides 8. At 4 bits there are 2 pixels in a byte and the
  // mask is 15; at 1 bit there are 8 pixels and the mask is 1.
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (std::int32_t y = 0; y < raster.Height(); ++y) {
    const std::uint8_t* row = raster.Row(y);
    for (std::int32_t x = 0; x < raster.Width(); ++x) {
      // The leftmost pixel sits in the highest bits. At 4 bits x = 0 gives a shift of 4 and x = 1
      // a shift of 0; at 1 bit x = 10 is read from byte 1 with a shift of 8 - 3 = 5.
      const int shift = 8 - bits * (x % perByte + 1);
      const unsigned index = static_cast<unsigned>(row[x / perByte]) >> shift & mask;
      if (index < used.size()) used[index] = true;
    }
  }
  return used;
}

// Reads one byte per pixel, so the picture must be Format_Indexed8; ShownPalette checks that
// before it calls this.
std::vector<bool> UsedEntries(const QImage& picture) {
  std::vector<bool> used(static_cast<std::size_t>(picture.colorCount()), false);
  for (int y = 0; y < picture.height(); ++y) {
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      if (row[x] < used.size()) used[row[x]] = true;
    }
  }
  return used;
}

}  // namespace

void TF_Main::BuildPaletteAndSearch() {
  M_ExportPalette = new QAction(tr("Export Pa&lette..."), this);
  M_ExportPalette->setObjectName("M_ExportPalette");
  connect(M_ExportPalette, &QAction::triggered, this,
          [this] { Command([this] { ExportPalette(); }); });
  M_File->addAction(M_ExportPalette);
  // Qt menus hide the tooltips of their actions by default. RefreshPalette puts the reason for a
  // disabled export in the tooltip, and without this it would not appear in the menu.
  M_File->setToolTipsVisible(true);

  M_Palette = new QAction(tr("&Palette"), this);
  M_Palette->setObjectName("M_Palette");
  M_Palette->setCheckable(true);
  // Bound to triggered, not toggled: the setChecked(false) made when the palette window closes
  // does not send triggered, so it cannot run this handler again.
  connect(M_Palette, &QAction::triggered, this, [this] {
    Command([this] {
      // Qt flips the check mark before it sends triggered, so isChecked() is already the state the
      // user asked for.
      if (!M_Palette->isChecked()) {
        if (PaletteWindow) PaletteWindow->hide();
        return;
      }
      // Created at the first use and merely hidden afterwards, so the Closed signal is connected
      // once.
      if (!PaletteWindow) {
        PaletteWindow = new TPaletteWindow(this);
        connect(PaletteWindow, &TPaletteWindow::Closed, this,
                [this] { M_Palette->setChecked(false); });
      }
      // Shown before the refresh, because RefreshPalette fills the window only while it is
      // visible.
      PaletteWindow->show();
      PaletteWindow->raise();
      RefreshPalette();
    });
  });
  M_View->addSeparator();
  M_View->addAction(M_Palette);

  M_FindInTexts = new QAction(tr("Find in &Texts..."), this);
  M_FindInTexts->setObjectName("M_FindInTexts");
  M_FindInTexts->setShortcut(QKeySequence("Ctrl+Shift+F"));
  connect(M_FindInTexts, &QAction::triggered, this, [this] {
    Command([this] {
      if (!TextSearch) TextSearch = new TTextSearchPanel(*this);
      TextSearch->Open();
    });
  });
  M_Edit->addSeparator();
  M_Edit->addAction(M_FindInTexts);
  // Gives the export action its first enabled state and tooltip, now that the action exists.
  RefreshPalette();
}

// Gives the colours of the picture on display, or nothing with the reason in why; on success why
// is left as it was. withUse adds a pass over the pixels to find the entries in use, so callers
// ask for it only when they show it.
std::optional<TShownPalette> TF_Main::ShownPalette(bool withUse, QString& why) const {
  if (!pictureEntry_ || img == nullptr || !img->HasPicture()) {
    why = tr("No picture on display");
    return std::nullopt;
  }
  TShownPalette shown;
  // The raster comes before the QImage of the view: where there is one, its palette is the answer
  // and the view's picture is not looked at.
  if (pictureRaster_) {
    const TUniDIB& raster = *pictureRaster_;
    if (!raster.HasPalette()) {
      why = tr("The picture has no palette: %1 bits per pixel")
                .arg(pictureForm_ ? pictureForm_->bitsPerPixel : raster.BitCount());
      return std::nullopt;
    }
    std::size_t count = raster.Palette().size();
    // The file's own table may hold fewer colours than its depth could index.
    if (pictureForm_ && pictureForm_->paletteColours > 0) {
      // The smaller count wins. A table of 256 entries with a form that states 16 colours gives
      // 16, while a stated 300 still gives 256 and never reads past the table.
      count = std::min(count, static_cast<std::size_t>(pictureForm_->paletteColours));
    }
    shown.colours.assign(raster.Palette().begin(), raster.Palette().begin() + count);
    if (withUse) {
      shown.used = UsedEntries(raster);
      // Cut to the same count as the colours, so that flag i belongs to colour i.
      shown.used.resize(count);
    }
    return shown;
  }
  // A picture shown as it is about to be written (a paste or an import).
  const QImage picture = img->Picture();
  if (picture.format() != QImage::Format_Indexed8 || picture.colorCount() == 0) {
    why = tr("The picture has no palette");
    return std::nullopt;
  }
  for (const QRgb colour : picture.colorTable()) {
    shown.colours.push_back({static_cast<std::uint8_t>(qRed(colour)),
                             static_cast<std::uint8_t>(qGreen(colour)),
                             static_cast<std::uint8_t>(qBlue(colour))});
  }
  if (withUse) shown.used = UsedEntries(picture);
  return shown;
}

// Builds a line such as "8 bits per pixel, a palette of 256 colours, RLE8 compressed". It is empty
// without a picture entry or a known form, and RefreshPalette takes an empty text as the sign to
// use its plain caption.
QString TF_Main::PictureFormText() const {
  if (!pictureEntry_ || !pictureForm_) return {};
  const TPictureForm& form = *pictureForm_;
  QString text = tr("%1 bits per pixel").arg(form.bitsPerPixel);
  text += form.paletteColours > 0 ? tr(", a palette of %1 colours").arg(form.paletteColours)
                                  : tr(", no palette");
  switch (form.compression) {
    case TPictureCompression::None:
      text += tr(", not compressed");
      break;
    case TPictureCompression::Rle:
      text += tr(", RLE compressed");
      break;
    case TPictureCompression::Rle8:
      text += tr(", RLE8 compressed");
      break;
    case TPictureCompression::Rle4:
      text += tr(", RLE4 compressed");
      break;
    case TPictureCompression::BitFields:
      text += tr(", bit fields, not compressed");
      break;
  }
  return text;
}

// Brings the export action, the picture's tooltip and the palette window in line with the picture
// on display. Before BuildPaletteAndSearch has made the action it does nothing.
void TF_Main::RefreshPalette() {
  if (!M_ExportPalette) return;
  const bool windowShown = PaletteWindow && PaletteWindow->isVisible();
  QString why;
  auto palette = ShownPalette(windowShown, why);
  const bool enabled = palette.has_value();
  // While a long command holds the commands off, the state it puts back is the one to change.
  auto held = std::find_if(heldOff_.begin(), heldOff_.end(),
                           [this](const auto& item) { return item.first == M_ExportPalette; });
  if (held != heldOff_.end()) {
    held->second = enabled;
  } else {
    M_ExportPalette->setEnabled(enabled);
  }
  // Set in both cases, so that a reason from an earlier picture does not stay on an enabled
  // action.
  M_ExportPalette->setToolTip(enabled ? QString() : why);
  M_ExportPalette->setStatusTip(enabled ? QString() : why);
  const QString form = PictureFormText();
  if (img != nullptr) {
    img->setToolTip(form);
    img->setAccessibleDescription(form);
  }
  if (!windowShown) return;
  if (!palette) {
    // An open window gets the reason and an empty palette, or it would go on showing the colours
    // of the picture before.
    PaletteWindow->Show(why, {});
    return;
  }
  // A palette is returned only when pictureEntry_ is set, so the dereference here needs no test of
  // its own.
  const QString name =
      TextOfEntryName(state_.WarEntries[static_cast<std::size_t>(*pictureEntry_)].NameText());
  QString caption = tr("%1: %2 colours").arg(name).arg(palette->colours.size());
  if (!form.isEmpty()) caption = name + QStringLiteral(": ") + form;
  PaletteWindow->Show(caption, std::move(*palette));
}

void TF_Main::ExportPalette() {
  QString why;
  // The use of the entries is not asked for, since the file is written from the colours alone.
  const auto palette = ShownPalette(false, why);
  if (!palette) {
    SetStatus(tr("Palette Not Exported: ") + why);
    return;
  }
  const std::string name = state_.WarEntries[static_cast<std::size_t>(*pictureEntry_)].NameText();
  const std::string_view extension = ExtensionOf(name);
  const QString base = TextOfEntryName(name.substr(0, name.size() - extension.size()));
  TFileDialogSetup setup;
  setup.filter = tr("Palette Files") + QStringLiteral("|*.pal;*.gpl;*.act");
  setup.initialFolder = SD.initialFolder;
  setup.defaultExtension = QStringLiteral("pal");
  setup.fileName = base + QStringLiteral(".pal");
  const auto path = services_->SaveFile(this, setup);
  if (!path) return;
  const std::string target = PathToCore(*path);
  // The kind of file follows from the name's ending. It is tested before writing, so a name with
  // another ending creates no file.
  if (!PaletteFileKindFor(target)) {
    SetStatus(tr("Palette Not Exported: the file name ends in neither .pal, .gpl nor .act"));
    return;
  }
  WritePaletteFile(target, palette->colours, name,
                   state_.WarStream ? std::optional(state_.WarStream->Identity()) : std::nullopt);
  // Reached only when the write has returned: an exception from it leaves the remembered folder
  // and the status as they were.
  SD.initialFolder = QFileInfo(*path).absolutePath();
  SetStatus(TextOfEntryName(name) + tr(" Palette Exported to ") + *path);
}

}  // namespace tarvex
