/*
 * Builds the main window and looks after its life: controls, start-up, layout, key routing,
 * closing, and the hold on other commands during a long one. Actions from the menus, toolbar and
 * list are wrapped in Command, one place for refusal and error reporting; Qt's event handlers
 * bypass it and do their own checks. The order of the building steps matters, since later ones use
 * controls made by earlier ones and InitAll works on the finished set. Leaving goes through
 * ExitProc, which settles the editor's changes, stores the settings and then calls EndProcess.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "support/settings.h"
#include "ui/entry_list.h"
#include "ui/external_edits.h"
#include "ui/hex_view.h"
#include "ui/list_icons.h"
#include "ui/long_command.h"
#include "ui/picture_view.h"
#include "ui/recent_archives.h"
#include "ui/sound_player.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "ui/ui_text.h"
#include "ui/window_texts.h"
#include "widgets/about_box.h"
#include "widgets/mru_file_list.h"

namespace tarvex {

namespace {

constexpr int ToolButtonWidth = 23;
constexpr int ToolButtonHeight = 22;
constexpr int ToolBarHeight = 29;
constexpr int DesignListWidth = 121;
constexpr int StatusSizePanelWidth = 80;

QIcon IconOf(TToolImage which) {
  return QIcon(QPixmap::fromImage(ToolImage(which)));
}

// The toolbar without margins, handle or spacing of its own, so that its buttons sit where the
// design puts them.
class TFlushToolBarStyle : public QProxyStyle {
 public:
  // Zeroes just the metrics that would push the buttons off their places; any other metric still
  // comes from the base style.
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_ToolBarItemMargin:
      case PM_ToolBarFrameWidth:
      case PM_ToolBarItemSpacing:
      case PM_ToolBarHandleExtent:
        return 0;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

}  // namespace

// `state` is kept by reference, so it must outlive the window; `services` is owned by it.
TF_Main::TF_Main(TVarConst& state, std::unique_ptr<TWindowServices> services, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      services_(std::move(services)),
      sound_(std::make_unique<TSoundPlayer>()) {
  setObjectName("F_Main");
  // The window keeps each change's old bytes for Undo; the command-line tool does not.
  if (!state_.History) state_.History = std::make_shared<TUndoHistory>(UserCacheFolder());
  setAcceptDrops(true);
  // ExitProc calls this last. QCoreApplication::exit only tells the event loop to return, so the
  // code after the call still runs, for example the rest of closeEvent.
  EndProcess = [](int code) { QCoreApplication::exit(code); };
  move(510, 339);
  resize(476, 346);
  OD.filter = QString::fromLatin1(WarDirFilter);
  // The menus come first because BuildRecentFiles places its list by M_N1.
  BuildMenus();
  BuildRecentFiles();
  BuildToolBar();
  BuildPanels();
  BuildShapeCommands();
  // SB is made after the panels, which is why UpdateForm tests it for null: a resize or a splitter
  // move may call UpdateForm before the window is complete.
  SB = new TStatusBar(this);
  SB->setObjectName("SB");
  setStatusBar(SB);
  BuildThumbnails();
  BuildExternalEdits();
  BuildComparison();
  BuildKeyboardAndAccess();
  InitAll();
}

TF_Main::~TF_Main() {
  // The widgets are hidden while QWidget's part of the window is taken down, after this part is
  // gone: the docks' signals must no longer reach it. The files handed out go with
  // externalEdits_.
  if (ThumbsDock) ThumbsDock->disconnect(this);
}

void TF_Main::BuildMenus() {
  // Makes an action owned by the window, so that one without a menu lives as long as the others.
  // An empty handler leaves the trigger unconnected for the caller to wire up. A given handler is
  // copied into the connection, because the local one is gone by the time the action fires.
  auto action = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                       std::function<void()> handler) {
    auto* item = new QAction(text, this);
    item->setObjectName(name);
    item->setShortcut(keys);
    if (handler) {
      connect(item, &QAction::triggered, this, [this, handler] { Command(handler); });
    }
    if (menu) menu->addAction(item);
    return item;
  };
  auto separator = [](QMenu* menu, const char* name) {
    QAction* item = menu->addSeparator();
    item->setObjectName(name);
    return item;
  };

  M_File = menuBar()->addMenu(tr("&File"));
  M_File->setObjectName("M_File");
  M_OpenWarDir = action(M_File, "M_OpenWarDir", tr("Open War*.Dir"), {}, [this] { OpenWarDIR(); });
  M_OpenWarDir->setIcon(IconOf(TToolImage::Open));
  M_N1 = separator(M_File, "M_N1");
  ImporttoSelectedEntry1 = action(M_File, "ImporttoSelectedEntry1", tr("&Import to Selected Entry"),
                                  QKeySequence("Ctrl+I"), [this] { ImportEntry(); });
  ImporttoSelectedEntry1->setIcon(IconOf(TToolImage::Import));
  M_ExtractSelectedFiles = action(M_File, "M_ExtractSelectedFiles", tr("&Extract Selected Files"),
                                  QKeySequence("Ctrl+E"), [this] { ExtractEntry(); });
  M_ExtractSelectedFiles->setIcon(IconOf(TToolImage::Extract));
  M_N4 = separator(M_File, "M_N4");
  M_LoadQVKUpdatePack = action(M_File, "M_LoadQVKUpdatePack", tr("Load QVK Update Pack"),
                               QKeySequence("F9"), [this] { LoadUpdatePack(); });
  M_SaveQVKUpdatePack = action(M_File, "M_SaveQVKUpdatePack", tr("Save QVK Update Pack"),
                               QKeySequence("F6"), [this] { SaveUpdatePack(); });
  M_N2 = separator(M_File, "M_N2");
  M_Exit = action(M_File, "M_Exit", tr("E&xit"), {}, [this] { ExitProc(); });

  M_Edit = menuBar()->addMenu(tr("&Edit"));
  M_Edit->setObjectName("M_Edit");
  M_Undo = action(M_Edit, "M_Undo", tr("&Undo"), QKeySequence("Ctrl+Z"), [this] { UndoChange(); });
  M_Edit->setToolTipsVisible(true);
  // Opening the menu is when what Undo would do is worth reading the archive for.
  connect(M_Edit, &QMenu::aboutToShow, this, [this] { RefreshUndoAction(true); });
  M_N5 = separator(M_Edit, "M_N5");
  M_Copy = action(M_Edit, "M_Copy", tr("&Copy"), QKeySequence("Ctrl+C"), {});
  connect(M_Copy, &QAction::triggered, this,
          [this] { Command([this] { Copy2Clipboard(M_Copy); }); });
  M_Copy->setIcon(IconOf(TToolImage::Copy));
  // Paste1 and M_Paste run the same handler and differ only in the sender they pass, by which
  // PasteClipboard tells a plain paste from a stretched one.
  Paste1 = action(M_Edit, "Paste1", tr("Paste"), QKeySequence("Ctrl+V"), {});
  connect(Paste1, &QAction::triggered, this,
          [this] { Command([this] { PasteClipboard(Paste1); }); });
  Paste1->setIcon(IconOf(TToolImage::Paste));
  M_Paste = action(M_Edit, "M_Paste", tr("Stretch Paste"), QKeySequence("Ctrl+B"), {});
  connect(M_Paste, &QAction::triggered, this,
          [this] { Command([this] { PasteClipboard(M_Paste); }); });
  M_Paste->setIcon(IconOf(TToolImage::Paste));

  // "About" is a command of the menu bar itself; its four items exist but are never shown.
  M_About = action(nullptr, "M_About", tr("About"), QKeySequence("F1"), [this] { ShowInfo(); });
  menuBar()->addAction(M_About);
  M_AboutItems = new QMenu(tr("About"), this);
  M_AboutItems->setObjectName("M_AboutItems");
  M_Info = action(M_AboutItems, "M_Info", tr("Info"), {}, [this] { ShowInfo(); });
  M_N3 = separator(M_AboutItems, "M_N3");
  M_HomePage = action(M_AboutItems, "M_HomePage", tr("&Home Page"), {}, [this] { GoToHomePage(); });
  M_EMail = action(M_AboutItems, "M_EMail", tr("E-&Mail"), {}, [this] { SendEMail(); });
  for (QAction* hidden : {M_Info, M_N3, M_HomePage, M_EMail}) hidden->setVisible(false);
  BuildWorkbenchMenus();
  BuildPaletteAndSearch();
}

void TF_Main::BuildRecentFiles() {
  MRU = new TMRUFileList(this);
  MRU->Maximum = 5;
  MRU->RemoveOnClick = true;
  MRU->SetUseSubmenu(true);
  MRU->SetSubmenuName(tr("&Reopen"));
  MRU->SetFileMenu(M_N1);
  MRU->AutoSaveKey = QStringLiteral("Last War");
  MRU->OnMRUItemClick = [this](QAction* sender, const QString& fileName) {
    // The captures by reference rely on Command running its body before it returns; the same holds
    // for the list's drop and drag handlers in BuildPanels.
    Command([&] { OpenWarDIRfromMRU(sender, PathToCore(fileName)); });
  };
}

// Reads readOnlySettings_, which RestoreSettings fills during construction, so it belongs after
// the constructor. A second call keeps the box that exists.
void TF_Main::CreateAboutBox() {
  if (F_About == nullptr) {
    F_About =
        new TF_About(this, QString::fromStdString(readOnlySettings_.HomePageUrl),
                     QString::fromStdString(AuthorMailLink(readOnlySettings_.AuthorMailAddress)));
  }
}

void TF_Main::BuildToolBar() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar->setFixedHeight(ToolBarHeight);
  ToolBar->setContentsMargins(0, 0, 0, 0);
  auto* flush = new TFlushToolBarStyle;
  // QWidget::setStyle does not take ownership, so the style is made a child of the toolbar and is
  // deleted with it.
  flush->setParent(ToolBar);
  ToolBar->setStyle(flush);
  addToolBar(Qt::TopToolBarArea, ToolBar);

  // The buttons sit at fixed places, one every 23 pixels, as on the design.
  auto* strip = new QWidget(ToolBar);
  strip->setObjectName("ToolStrip");
  // Ten slots, for seven buttons and three dividers, make a strip 230 pixels wide. A further
  // button needs a higher count here, or it falls outside the strip and is cut off.
  strip->setFixedSize(10 * ToolButtonWidth, ToolBarHeight);
  ToolBar->addWidget(strip);
  int slot = 0;
  auto button = [&](const char* name, const QString& hint, std::function<void(QToolButton*)> run,
                    TToolImage image) {
    auto* b = new QToolButton(strip);
    b->setObjectName(name);
    b->setAutoRaise(true);
    // `slot` goes up with each button or divider, so the order of the calls below is the order on
    // screen: SB_O takes slot 0 at x = 0, sb_import slot 2 at x = 46 and SB_HP slot 9 at x = 207.
    b->setGeometry(slot++ * ToolButtonWidth, 2, ToolButtonWidth, ToolButtonHeight);
    b->setToolTip(hint);
    const QImage picture = ToolImage(image);
    b->setIcon(QIcon(QPixmap::fromImage(picture)));
    b->setIconSize(picture.size());
    // The button is handed to its handler so that the clipboard commands learn which one was
    // pressed. `b` and `run` are captured by copy because the connection outlives this function.
    connect(b, &QToolButton::clicked, this, [this, b, run] { Command([b, run] { run(b); }); });
    return b;
  };
  // A disabled button stands in for a separator line and uses up a whole slot, which keeps the
  // 23-pixel spacing.
  auto divider = [&](const char* name) {
    auto* b = new QToolButton(strip);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setText("|");
    b->setEnabled(false);
    b->setGeometry(slot++ * ToolButtonWidth, 2, ToolButtonWidth, ToolButtonHeight);
    return b;
  };
  SB_O = button(
      "SB_O", tr("Open Tarvanix WAR*.DIR File"), [this](QToolButton*) { OpenWarDIR(); },
      TToolImage::Open);
  SpeedButton3 = divider("SpeedButton3");
  sb_import = button(
      "sb_import", tr("Import to Selected Entry (CTRL+I)"), [this](QToolButton*) { ImportEntry(); },
      TToolImage::Import);
  SB_Export = button(
      "SB_Export", tr("Extract Entry (CTRL+E)"), [this](QToolButton*) { ExtractEntry(); },
      TToolImage::Extract);
  SpeedButton2 = divider("SpeedButton2");
  SB_COPY = button(
      "SB_COPY", tr("Copy (CTRL+C)"), [this](QToolButton* b) { Copy2Clipboard(b); },
      TToolImage::Copy);
  SB_PASTE = button(
      "SB_PASTE", tr("Paste (CTRL+V)"), [this](QToolButton* b) { PasteClipboard(b); },
      TToolImage::Paste);
  SB_SPASTE = button(
      "SB_SPASTE", tr("Stretch Paste (CTRL+B)"), [this](QToolButton* b) { PasteClipboard(b); },
      TToolImage::Paste);
  SpeedButton1 = divider("SpeedButton1");
  SB_HP = button(
      "SB_HP", tr("InterNet Home Page"), [this](QToolButton*) { GoToHomePage(); },
      TToolImage::HomePage);
}

void TF_Main::BuildPanels() {
  Split = new QSplitter(Qt::Horizontal, this);
  Split->setObjectName("Split");
  Split->setHandleWidth(4);
  Split->setChildrenCollapsible(false);
  setCentralWidget(Split);

  auto* listPane = new QWidget(Split);
  listPane->setObjectName("ListPane");
  auto* listLayout = new QVBoxLayout(listPane);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  listLayout->addWidget(BuildFilterField(listPane));
  LV = new TEntryListBox(listPane);
  listLayout->addWidget(LV);
  LV->setObjectName("LV");
  LV->setMinimumWidth(1);
  delegate_ = new TEntryListDelegate(state_, LV);
  LV->setItemDelegate(delegate_);
  connect(LV, &QListWidget::clicked, this, [this] { Command([this] { ActionEntry(); }); });
  connect(LV, &TEntryListBox::KeyboardSelectionChanged, this,
          [this] { Command([this] { ActionEntry(); }); });
  connect(LV, &TEntryListBox::MouseSelectionChanged, this,
          [this] { Command([this] { ActionEntry(); }); });
  // Lets eventFilter put the window's shortcuts ahead of the keys the list handles itself.
  LV->installEventFilter(this);
  LV->OnFilesDropped = [this](const QStringList& files, std::optional<int> row) {
    Command([&] { DropFiles(files, row); });
  };
  LV->OnDragOut = [this]() -> QMimeData* {
    // Stays null when Command refuses the body or the body throws, so null has to be an acceptable
    // answer for the list.
    QMimeData* data = nullptr;
    Command([&] { data = EntriesMimeData(SelectedEntries()); });
    return data;
  };

  P1 = new QFrame(Split);
  P1->setObjectName("P1");
  P1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  P1->setMinimumSize(50, 50);
  Split->addWidget(listPane);
  Split->addWidget(P1);
  // Only the viewer pane gets a stretch factor, so a wider window gives its extra room to the
  // viewer and the list keeps its width.
  Split->setStretchFactor(1, 1);
  // With the 476 pixels set in the constructor this gives 121 to the list and 355 to the viewer,
  // until RestoreSettings applies the stored width.
  Split->setSizes({DesignListWidth, width() - DesignListWidth});
  connect(Split, &QSplitter::splitterMoved, this, [this] { UpdateForm(); });

  // Indexed by the enumerator's value, so the kinds must lie in 0 to 4. A new kind needs a larger
  // array and its own call of `icon`, or its slot stays an empty pixmap.
  std::array<QPixmap, 5> icons;
  auto icon = [&](const char* name, TEntryKind kind) {
    auto* label = new QLabel(P1);
    label->setObjectName(name);
    const QImage picture = ListIconImage(kind);
    label->setPixmap(QPixmap::fromImage(picture));
    label->setFixedSize(16, 16);
    label->hide();
    icons[static_cast<std::size_t>(kind)] = TransparentIcon(picture);
    return label;
  };
  I_bmp = icon("I_bmp", TEntryKind::ekBitmap);
  I_all = icon("I_all", TEntryKind::ekOther);
  I_wav = icon("I_wav", TEntryKind::ekWave);
  I_TXT = icon("I_TXT", TEntryKind::ekText);
  I_PCX = icon("I_PCX", TEntryKind::ekPcx);
  delegate_->SetIcons(icons);

  auto* area = new QGridLayout(P1);
  // The margins keep the contents off P1's frame. ScrollImg, HexView and P_M all go into cell (0,
  // 0), so they cover the same area, and showing or hiding them decides which one is seen.
  area->setContentsMargins(P1->frameWidth(), P1->frameWidth(), P1->frameWidth(), P1->frameWidth());
  ScrollImg = new QScrollArea(P1);
  ScrollImg->setObjectName("ScrollImg");
  // The scroll area must leave the canvas size alone, since UpdateForm sets it to either the
  // picture or the visible box.
  ScrollImg->setWidgetResizable(false);
  ScrollImg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  canvas_ = new QWidget;
  canvas_->setObjectName("ImageCanvas");
  img = new TPictureView(canvas_);
  img->setObjectName("img");
  ScrollImg->setWidget(canvas_);
  // Wheel and resize events of the visible area go to the viewport rather than to ScrollImg, so
  // the filter is installed there.
  ScrollImg->viewport()->installEventFilter(this);
  area->addWidget(ScrollImg, 0, 0);
  HexView = new THexView(P1);
  HexView->setObjectName("HexView");
  HexView->hide();
  area->addWidget(HexView, 0, 0);

  P_M = new QWidget(P1);
  P_M->setObjectName("P_M");
  auto* editorLayout = new QVBoxLayout(P_M);
  editorLayout->setContentsMargins(0, 0, 0, 0);
  editorLayout->setSpacing(0);
  M = new TTextEditor(P_M);
  M->setObjectName("M");
  M->SetWindowShortcutTest([this](const QKeySequence& keys) { return IsWindowShortcut(keys); });
  // Unless signals are blocked, textChanged also fires when the program sets the text, so
  // UpdateText has to tell loading an entry from typing.
  connect(M, &QPlainTextEdit::textChanged, this, [this] { Command([this] { UpdateText(M); }); });
  connect(M, &QPlainTextEdit::undoAvailable, this, [this] { RefreshUndoAction(); });
  editorLayout->addWidget(M);
  TB_M = new QWidget(P_M);
  TB_M->setObjectName("TB_M");
  TB_M->setFixedHeight(ToolBarHeight);
  B_UpdateTxt = new QPushButton(tr("&Update"), TB_M);
  B_UpdateTxt->setObjectName("B_UpdateTxt");
  B_UpdateTxt->setGeometry(0, 2, 75, 25);
  connect(B_UpdateTxt, &QPushButton::clicked, this,
          [this] { Command([this] { UpdateText(B_UpdateTxt); }); });
  B_ReloadTXt = new QPushButton(tr("&Reload"), TB_M);
  B_ReloadTXt->setObjectName("B_ReloadTXt");
  B_ReloadTXt->setGeometry(75, 2, 75, 25);
  B_ReloadTXt->hide();
  editorLayout->addWidget(TB_M);
  area->addWidget(P_M, 0, 0);
}

// Brings the finished controls to their state with no text entry on show: picture box in front,
// editor hidden, its buttons off. The settings are read first, before anything that may depend on
// them.
void TF_Main::InitAll() {
  RestoreSettings();
  LoadRecentFiles();
  img->move(0, 0);
  ScrollImg->setFrameShape(QFrame::NoFrame);
  P_M->hide();
  B_UpdateTxt->setEnabled(false);
  B_ReloadTXt->setEnabled(false);
  RefreshListFacts();
  // The length is passed along, so the title needs no terminating zero.
  setWindowTitle(QString::fromLatin1(ProductTitle.data(), ProductTitle.size()));
  RefreshUndoAction();
}

// The window's position is that of its frame; its width and height are those of its inside, which
// is what Qt can set before the window has a frame, so that a stored size comes back unchanged.
void TF_Main::RestoreSettings() {
  readOnlySettings_ = LoadReadOnlySettings();
  const TWindowSettings settings = LoadWindowSettings();
  OD.initialFolder = PathFromCore(settings.OpenFolder);
  const int listWidth = std::max(0, settings.ListWidth);
  // Keeps both sizes in range whatever was stored: a width of -5 becomes 0, and 600 in a window
  // 476 wide gives {600, 1} instead of a negative size for the viewer.
  Split->setSizes({listWidth, std::max(1, width() - listWidth)});
  move(settings.Dims.Left, settings.Dims.Top);
  resize(settings.Dims.Width, settings.Dims.Height);
}

void TF_Main::LoadRecentFiles() {
  // This runs from the constructor, outside Command, so a failure is caught here; otherwise an
  // unreadable list would keep the window from being created.
  try {
    LoadRecentArchives(*MRU);
  } catch (const std::exception& failure) {
    ShowErrorBox(TextFromCore(failure.what()));
  }
}

void TF_Main::SaveRecentFiles() {
  SaveRecentArchives(*MRU, state_);
}

void TF_Main::SaveSettings() {
  TWindowSettings settings;
  settings.OpenFolder = PathToCore(OD.initialFolder);
  // The pane's layout has no margins, so the width of LV is the pane width that RestoreSettings
  // hands back to the splitter.
  settings.ListWidth = LV->width();
  settings.Dims = {x(), y(), width(), height()};
  SaveWindowSettings(settings);
}

void TF_Main::ExitProc() {
  // Both the Exit command and closeEvent end up here, and the event loop may still deliver a close
  // after the first pass; the flag keeps the shut-down steps from running twice.
  if (exited_) return;
  // Comes before the flag is set, so that after a Cancel the window stays usable and a later
  // attempt asks again.
  if (!SettleTextEdits(true)) return;
  exited_ = true;
  // A settings store that cannot be written is reported, and the program still ends.
  try {
    SaveRecentFiles();
    SaveSettings();
  } catch (const std::exception& failure) {
    ShowErrorBox(TextFromCore(failure.what()));
  }
  sound_->Stop();
  externalEdits_->RemoveAll();
  EndProcess(0);
}

void TF_Main::closeEvent(QCloseEvent* event) {
  if (longCommand_) {
    // A pack command is half way; closing asks it to abort, as Escape does.
    longCommand_->RequestAbort();
    event->ignore();
    return;
  }
  // The window stays open when the editor's changes are to be kept (Cancel, or an Update that
  // did not write them).
  bool goOn = false;
  // Close events do not pass through Command, so exceptions are caught here, as they must not
  // travel through Qt's event loop. After a failure goOn is still false and the window stays open
  // with its text.
  try {
    goOn = SettleTextEdits(true);
  } catch (const std::exception& failure) {
    ShowErrorBox(TextFromCore(failure.what()));
  }
  if (!goOn) {
    event->ignore();
    return;
  }
  ExitProc();
  event->accept();
}

void TF_Main::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  UpdateForm();
}

bool TF_Main::eventFilter(QObject* watched, QEvent* event) {
  if (ScrollImg && watched == ScrollImg->viewport() && event->type() == QEvent::Resize) {
    UpdateForm();
  }
  if (ScrollImg && watched == ScrollImg->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // One notch of a common wheel is 120 units: 240 gives 2 steps and -120 gives -1. Smaller
      // turns, such as 60, give 0 and change nothing, but with Ctrl held the event is consumed
      // either way, so the picture does not scroll.
      const int steps = wheel->angleDelta().y() / 120;
      if (steps != 0) ZoomStep(steps);
      return true;
    }
  }
  if (watched == E_Filter && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    E_Filter->clear();
    return true;
  }
  if (watched == E_Filter && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
    MoveFromFindFieldIntoList();
    return true;
  }
  // ShowToParent and HideToParent are sent when the control itself is shown or hidden, even while
  // the window is not visible yet, so the tab stops follow from start-up on.
  if ((watched == P_M || watched == HexView) &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    UpdateViewerTabStops();
  }
  // The list would take Ctrl+C for itself; the window's shortcuts come first.
  if (watched == LV && event->type() == QEvent::ShortcutOverride &&
      IsShortcutOf(static_cast<QKeyEvent*>(event),
                   [this](const QKeySequence& keys) { return IsWindowShortcut(keys); })) {
    // An accepted ShortcutOverride would send the key to the list as ordinary input. Leaving it
    // ignored lets Qt trigger the matching action, and returning true keeps the list from seeing
    // the event and accepting it.
    event->ignore();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TF_Main::UpdateForm() {
  if (!ScrollImg || !SB) return;
  // This is the viewport's size as if no scroll bars were showing, so the result does not depend
  // on whether bars are visible at the moment.
  const QSize box = ScrollImg->maximumViewportSize();
  // Zoom 0 means fit to the window, so the picture is rescaled before its size is read below.
  if (zoom_ == 0) ApplyZoom();
  const QSize picture = img->size();
  // A picture too large in either direction sits at the top left and scrolls; a smaller one is
  // centred. In a box of 300 x 200, a 100 x 50 picture goes to (100, 75) on a canvas of 300 x 200,
  // while a 400 x 50 one gets a 400 x 50 canvas.
  if (picture.width() > box.width() || picture.height() > box.height()) {
    canvas_->resize(picture);
    img->move(0, 0);
  } else {
    canvas_->resize(box);
    img->move((box.width() - picture.width()) / 2, (box.height() - picture.height()) / 2);
  }
  LV->viewport()->update();
  // Panel 1 has a fixed width and panel 0 takes the rest: 396 and 80 in a window 476 wide.
  SB->SetPanelWidth(0, width() - StatusSizePanelWidth);
  SB->SetPanelWidth(1, StatusSizePanelWidth);
}

// Serves both IsWindowShortcut and HeldOffActions, so adding an action here makes its key win over
// the list and the editor as well as holding it off during a long command. Both dereference the
// items without a test, so each must exist before the first key or long command.
QList<QAction*> TF_Main::CommandActions() const {
  return {M_OpenWarDir,
          ImporttoSelectedEntry1,
          M_ExtractSelectedFiles,
          M_Undo,
          M_LoadQVKUpdatePack,
          M_SaveQVKUpdatePack,
          M_Exit,
          M_Copy,
          Paste1,
          M_Paste,
          M_About,
          M_Info,
          M_HomePage,
          M_EMail,
          M_ExportPng,
          M_ImportPicture,
          M_EditExternally,
          M_Find,
          M_SortArchive,
          M_SortName,
          M_SortSize,
          M_SortKind,
          M_SortOffset,
          M_SortWritten,
          M_SortReverse,
          M_Details,
          M_ZoomFit,
          M_Zoom100,
          M_Zoom200,
          M_Zoom400,
          M_Zoom800,
          M_ZoomIn,
          M_ZoomOut,
          M_Hex,
          M_ExportPalette,
          M_Palette,
          M_FindInTexts,
          M_Thumbnails,
          M_CompareWith,
          M_SelectChanged,
          M_OnlyDifferences};
}

bool TF_Main::IsWindowShortcut(const QKeySequence& keys) const {
  for (QAction* item : CommandActions()) {
    // Actions without a shortcut are skipped, and only an exact match counts, so the first key of
    // a longer sequence is not claimed.
    if (!item->shortcut().isEmpty() && item->shortcut().matches(keys) == QKeySequence::ExactMatch) {
      return true;
    }
  }
  return false;
}

QList<QAction*> TF_Main::HeldOffActions() const {
  QList<QAction*> held = CommandActions();
  // Bound to the list, not the window: the editor keeps Del for itself.
  held.append({M_AddFiles, M_Delete, M_Rename, M_MoveUp, M_MoveDown});
  // No member of the window holds the recent-files items, so they are picked out of the File menu
  // by their type at each call.
  for (QAction* item : M_File->actions()) {
    if (dynamic_cast<TMRUMenuItem*>(item) != nullptr) held.append(item);
  }
  return held;
}

void TF_Main::BeginLongCommand(TLongCommand* command) {
  longCommand_ = command;
  heldOff_.clear();
  for (QAction* item : HeldOffActions()) {
    // The state is noted before the action is disabled, so that one already off, such as Undo with
    // nothing to undo, is still off afterwards.
    heldOff_.emplace_back(item, item->isEnabled());
    item->setEnabled(false);
  }
  // Unlike the actions, these three have no stored state: EndLongCommand simply enables them,
  // which assumes they are enabled whenever no long command runs.
  ToolBar->setEnabled(false);
  LV->setEnabled(false);
  P_M->setEnabled(false);
}

void TF_Main::EndLongCommand(TLongCommand* command) {
  // Only the command that holds the window now may release it; a call from any other leaves the
  // hold and the saved states as they are.
  if (longCommand_ != command) return;
  longCommand_ = nullptr;
  // heldOff_ keeps plain pointers, so no action in it, recent-files items included, may be deleted
  // while the command runs.
  for (auto& [item, enabled] : heldOff_) item->setEnabled(enabled);
  heldOff_.clear();
  ToolBar->setEnabled(true);
  LV->setEnabled(true);
  P_M->setEnabled(true);
  // The command may have changed the sizes the list shows.
  LV->viewport()->update();
}

}  // namespace tarvex
