#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_compare.h"
#include "archive/entry_search.h"
#include "archive/front_end.h"
#include "archive/var_const.h"
#include "imaging/picture_form.h"
#include "support/settings.h"
#include "ui/entry_facts.h"
#include "ui/picture_decode.h"
#include "ui/window_services.h"

class QAction;
class QDockWidget;
class QActionGroup;
class QDockWidget;
class QListWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QMimeData;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTemporaryDir;
class QToolBar;
class QToolButton;

class QListWidgetItem;

namespace tarvex {

class TEntryListBox;
class THexView;
class TEntryListDelegate;
class TF_About;
class TLongCommand;
class TPictureView;
class TMRUFileList;
class TPaletteWindow;
struct TShownPalette;
class TTextSearchPanel;
class TSoundPlayer;
class TStatusBar;
class TTextEditor;
class TThumbnailView;
class TExternalEdits;
struct THandedOutEntry;

// The main window F_Main: the entry list on the left, the viewer on the right (a picture in a
// scroll box, or the text editor with its Update button), the toolbar, the two-panel status bar
// and the menu bar. Every command is one of its handlers; the core reaches the window through
// TFrontEnd.
class TF_Main : public QMainWindow, public TFrontEnd {
  Q_OBJECT

 public:
  // The window works on `state`, and asks, warns and opens dialogs through `services`.
  TF_Main(TVarConst& state, std::unique_ptr<TWindowServices> services, QWidget* parent = nullptr);
  ~TF_Main() override;

  TVarConst& State() { return state_; }

  // Runs one command at the command boundary: refused while a long command runs; a failure of a
  // file or stream operation (any std::exception) ends it and shows the application's error box.
  void Command(const std::function<void()>& body);
  void ShowErrorBox(const QString& message);

  // The current entry: the focused row of the list, when it is an entry.
  std::optional<std::int32_t> CurrentEntry() const;
  bool AnyEntrySelected() const;
  std::vector<std::int32_t> SelectedEntries() const;

  // Long commands (see TLongCommand): other commands are held off until it ends.
  bool LongCommandRunning() const { return longCommand_ != nullptr; }
  void BeginLongCommand(TLongCommand* command);
  void EndLongCommand(TLongCommand* command);

  // The About box F_About, created once at start-up right after the window; ShowInfo shows it.
  void CreateAboutBox();
  TF_About* F_About = nullptr;

  // The recent-files list in the File menu, in front of M_N1.
  TMRUFileList* MRU = nullptr;

  // ---- Commands (the command map) ----
  virtual void OpenWarDIR();
  // A name picked in the recent-files list: opens it without the dialog when the file exists.
  virtual void OpenWarDIRfromMRU(QObject* sender, const std::string& fileName);
  virtual void ImportEntry();
  virtual void ExtractEntry();
  // Edit > Undo: typing in the editor that is not written back yet, else the newest change of
  // this session put back.
  virtual void UndoChange();
  // The clipboard commands; `sender` tells the plain paste (SB_PASTE) from the stretched one.
  virtual void Copy2Clipboard(QObject* sender);
  virtual void PasteClipboard(QObject* sender);
  virtual void LoadUpdatePack();
  virtual void SaveUpdatePack();
  // Edit > Add Files..., Delete..., Rename, Move Up, Move Down: the directory's shape changed,
  // each one step of Undo. Their keys act only while the entry list has the focus.
  void AddFiles();
  void DeleteSelectedEntries();
  void RenameCurrentEntry();
  void MoveCurrentEntry(int step);
  virtual void ShowInfo();
  virtual void GoToHomePage();
  virtual void SendEMail();
  // Leaving: by Exit and by closing the window, the same path; the process ends with code 0.
  virtual void ExitProc();

  // ---- Workbench: find, look closer, pictures out and in, drag and drop ----
  // File > Export Pictures as PNG...: the selected BMP and PCX entries into a chosen folder.
  virtual void ExportPicturesAsPng();
  // File > Import Picture to Selected Entry...: a picture file into the current BMP entry.
  virtual void ImportPictureToEntry();
  // File > Export Palette...: the palette of the picture on display as a JASC, GIMP or ACT file,
  // by the extension of the name chosen.
  virtual void ExportPalette();
  // A picture file into BMP entry `index`: an indexed picture of at most 256 colours keeps its
  // palette and indices, any other goes the way of a stretched paste. Shown first, then asked:
  // `question`, or the paste's own when it is empty. True when the archive was written.
  bool ImportPictureFile(std::int32_t index, const QString& path, const QString& question);
  // File > Edit Externally: the focused entry, or every selected one, written into a file of the
  // user's private folder and opened in another program (the command of the "ExternalEditor"
  // setting, else the desktop's program for that kind of file). When that program saves the
  // file, the window offers to bring the changes back into the archive.
  virtual void EditExternally();
  TExternalEdits& ExternalEdits() { return *externalEdits_; }
  // Opens the archive without the dialog (a drop, the command line).
  void OpenArchiveFile(const QString& path);
  // Files dropped onto the list: onto `row` (one file replaces that entry), or several that
  // replace the entries of their names, each after one question; any file dropped elsewhere, or
  // onto an empty list, opens as an archive.
  void DropFiles(const QStringList& paths, std::optional<int> row);
  // What dragging `entries` out of the list carries: their bytes written as files under their
  // safe names in a folder of this session, as file addresses.
  QMimeData* EntriesMimeData(const std::vector<std::int32_t>& entries);

  void SetFilterText(const QString& text);
  QString FilterText() const;
  int VisibleEntryCount() const;
  void SetSortOrder(TSortOrder order);
  // The sort order read backwards (View > Sort by > Reverse Order, a second click on a header).
  void SetSortReversed(bool reversed);
  bool SortReversed() const { return sortReversed_; }
  // A click on the Details view's header: sorts by that column, a second click reverses.
  void SortByColumn(int column);
  // View > Details: the list as columns under a header.
  void SetDetailsView(bool on);
  // The picture zoom: a factor, or 0 to fit the picture into the window. It stays when another
  // picture is shown.
  void SetZoom(double zoom);
  double Zoom() const { return zoom_; }
  void ZoomStep(int steps);
  // View > Hex: every entry shown as bytes.
  void SetHexView(bool on);
  // View > Thumbnails: the list's picture entries as a grid of small pictures, in a dock.
  void SetThumbnailsView(bool on);
  // The entries written in this session, marked in the list until the archive is closed.
  const std::set<std::int32_t>& WrittenEntries() const { return written_; }
  // The entry of list row `row` (rows follow the sort order; entries the directory's order).
  std::optional<std::int32_t> EntryOfRow(int row) const;
  int RowOfEntry(std::int32_t index) const;

  // ---- Comparison with another archive ----
  // File > Compare With...: asks for another archive, the older one, and marks each entry of
  // this one that is changed or added relative to it; the entries only it has are listed in the
  // panel D_Removed. The other archive is opened read-only for each comparison and let go of
  // after it.
  virtual void CompareWith();
  // The same with the other archive given. False, with the reason in the status bar or the error
  // box, when it could not be compared; the earlier comparison then ends.
  bool CompareWithFile(const std::string& path);
  // Edit > Select Changed: selects the rows in sight that are changed or added.
  virtual void SelectChanged();
  // View > Only Differences: the list shows only the changed and added entries, within what the
  // find field lets through.
  void SetOnlyDifferences(bool on);
  // Ends the comparison: no marks, no panel. Opening an archive ends it too.
  void EndComparison();
  bool Comparing() const { return comparedWith_.has_value(); }
  // Entry `index` as the comparison found it (Same when there is none).
  TEntryDifference DifferenceOf(std::int32_t index) const;
  // The entries only the other archive has, by name as the list shows names.
  QStringList RemovedEntryNames() const;

  // ---- Viewer and editor ----
  virtual void ActionEntry();
  // Sender M: the text changed; sender B_UpdateTxt: write the text back into its entry.
  virtual void UpdateText(QObject* sender);
  void UpdateForm();
  void ShowSelectionTotal();
  // Edit > Undo names what it would undo, and is disabled, saying why in its tooltip, when it
  // would undo nothing. `readBack` checks the archive for changes by another program too.
  void RefreshUndoAction(bool readBack = false);

  // ---- TFrontEnd ----
  void SetStatusText(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void ShowErrorDialog(const std::string& caption, const std::string& text) override;
  void ShowAppMessage(const std::string& text) override;
  std::optional<std::string> ChooseFileToOpen(const std::string& filter,
                                              const std::string& defaultExtension) override;
  std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                              const std::string& defaultExtension,
                                              const std::string& fileName) override;
  void SetOpenDialogFolder(const std::string& folder) override;
  void SetWindowCaption(const std::string& caption) override;
  void EntryListReset() override;
  void EntriesWritten(const std::vector<std::int32_t>& indices) override;

  void SetStatus(const QString& text);

  // The open and save dialogs, as the commands set them up.
  TFileDialogSetup OD;
  TFileDialogSetup SD;

  // ---- Controls ----
  QMenu* M_File = nullptr;
  QMenu* M_Edit = nullptr;
  QAction* M_OpenWarDir = nullptr;
  QAction* M_N1 = nullptr;  // the recent-files list goes in front of this separator
  QAction* ImporttoSelectedEntry1 = nullptr;
  QAction* M_ExtractSelectedFiles = nullptr;
  QAction* M_N4 = nullptr;
  QAction* M_LoadQVKUpdatePack = nullptr;
  QAction* M_SaveQVKUpdatePack = nullptr;
  QAction* M_N2 = nullptr;
  QAction* M_Exit = nullptr;
  QAction* M_Undo = nullptr;
  QAction* M_NShape = nullptr;
  QAction* M_AddFiles = nullptr;
  QAction* M_Delete = nullptr;
  QAction* M_Rename = nullptr;
  QAction* M_MoveUp = nullptr;
  QAction* M_MoveDown = nullptr;
  QAction* M_N5 = nullptr;
  QAction* M_Copy = nullptr;
  QAction* Paste1 = nullptr;
  QAction* M_Paste = nullptr;
  QAction* M_About = nullptr;
  QMenu* M_AboutItems = nullptr;  // never shown
  QAction* M_Info = nullptr;
  QAction* M_N3 = nullptr;
  QAction* M_HomePage = nullptr;
  QAction* M_EMail = nullptr;
  QAction* M_N6 = nullptr;
  QAction* M_ExportPng = nullptr;
  QAction* M_ImportPicture = nullptr;
  QAction* M_EditExternally = nullptr;
  QMenu* M_View = nullptr;
  QAction* M_Find = nullptr;
  QMenu* M_SortBy = nullptr;
  QActionGroup* SortGroup = nullptr;
  QAction* M_SortArchive = nullptr;
  QAction* M_SortName = nullptr;
  QAction* M_SortSize = nullptr;
  QAction* M_SortKind = nullptr;
  QAction* M_SortOffset = nullptr;
  QAction* M_SortWritten = nullptr;
  QAction* M_SortReverse = nullptr;
  QAction* M_Details = nullptr;
  QActionGroup* ZoomGroup = nullptr;
  QAction* M_ZoomFit = nullptr;
  QAction* M_Zoom100 = nullptr;
  QAction* M_Zoom200 = nullptr;
  QAction* M_Zoom400 = nullptr;
  QAction* M_Zoom800 = nullptr;
  QAction* M_ZoomIn = nullptr;
  QAction* M_ZoomOut = nullptr;
  QAction* M_Hex = nullptr;
  QAction* M_ExportPalette = nullptr;
  QAction* M_Palette = nullptr;
  QAction* M_FindInTexts = nullptr;
  TPaletteWindow* PaletteWindow = nullptr;  // View > Palette, made when first shown
  TTextSearchPanel* TextSearch = nullptr;   // Edit > Find in Texts...
  QAction* M_Thumbnails = nullptr;
  QDockWidget* ThumbsDock = nullptr;
  TThumbnailView* Thumbs = nullptr;
  QAction* M_N7 = nullptr;
  QAction* M_CompareWith = nullptr;
  QAction* M_N8 = nullptr;
  QAction* M_SelectChanged = nullptr;
  QAction* M_N9 = nullptr;
  QAction* M_OnlyDifferences = nullptr;
  QDockWidget* D_Removed = nullptr;
  QLabel* L_RemovedFrom = nullptr;
  QListWidget* L_Removed = nullptr;

  QToolBar* ToolBar = nullptr;
  QToolButton* SB_O = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* sb_import = nullptr;
  QToolButton* SB_Export = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SB_COPY = nullptr;
  QToolButton* SB_PASTE = nullptr;
  QToolButton* SB_SPASTE = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SB_HP = nullptr;

  QLineEdit* E_Filter = nullptr;
  QLabel* L_FilterCount = nullptr;
  TEntryListBox* LV = nullptr;
  THexView* HexView = nullptr;
  QSplitter* Split = nullptr;
  QFrame* P1 = nullptr;
  QLabel* I_bmp = nullptr;
  QLabel* I_all = nullptr;
  QLabel* I_wav = nullptr;
  QLabel* I_TXT = nullptr;
  QLabel* I_PCX = nullptr;
  QScrollArea* ScrollImg = nullptr;
  TPictureView* img = nullptr;
  QWidget* P_M = nullptr;
  QWidget* TB_M = nullptr;
  QPushButton* B_UpdateTxt = nullptr;
  QPushButton* B_ReloadTXt = nullptr;
  TTextEditor* M = nullptr;
  TStatusBar* SB = nullptr;

  // The raster of the last decoded picture.
  std::shared_ptr<TShownRaster> ShownRaster;

  // The picture on display for entry `index` (as the viewer left it or a paste changed it); null
  // when the view shows no picture of that entry.
  QImage ShownPictureOf(std::int32_t index) const;

  // The entry whose text the editor holds; none after the list was rebuilt.
  std::optional<std::int32_t> TextEntry() const { return textEntry_; }

  // The palette of the picture on display (with the pixels' use of it when `withUse`), or
  // nothing, with the reason in `why`.
  std::optional<TShownPalette> ShownPalette(bool withUse, QString& why) const;
  // The form of the picture on display, as its tooltip tells it; empty without a picture.
  QString PictureFormText() const;
  // Shows the entry of a hit of Find in Texts with the match selected in the text editor.
  void ShowSearchHit(const TSearchHit& hit, std::size_t matchBytes);

  // How the process ends after ExitProc; by default the event loop is left with code 0.
  std::function<void(int)> EndProcess;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildPanels();
  // The shape commands in the Edit menu, their keys bound to the entry list.
  void BuildShapeCommands();
  // Why the open archive's shape cannot change, said in an error box; true when it cannot.
  bool RefusedShapeChange();
  // Runs a change of the directory's shape. `newIndexOf` gives each old entry's index after it (-1
  // for one deleted), so that the marks of earlier writes follow their entries; `changed` are
  // the entries it marks as written, and `current` the one the list shows afterwards.
  void RunShapeChange(const std::function<bool()>& change,
                      const std::vector<std::int32_t>& newIndexOf,
                      const std::vector<std::int32_t>& changed,
                      std::optional<std::int32_t> current);
  // The name typed into the row being renamed.
  void FinishRename(QListWidgetItem* row);
  void BuildWorkbenchMenus();
  // The comparison's three commands and its panel of removed entries.
  void BuildComparison();
  // After the directory was read again: everything compared anew; after writes: those entries.
  void CompareAgain();
  void CompareEntriesAgain(const std::vector<std::int32_t>& indices);
  // The comparison's results onto the rows, the panel and the filter.
  void ShowDifferences();
  // Where the comparison cannot go on (the other archive gone): it ends, and the status says why.
  void EndComparisonBecause(const std::string& path, const QString& why);
  // The keys and names for keyboard and assistive tools: shortcuts beyond the menu's, the way
  // from the find field into the list, the tab stops, and the controls' accessible names.
  void BuildKeyboardAndAccess();
  void MoveFromFindFieldIntoList();
  void ShowEnteredRow();
  // Only the viewer control in front is a tab stop.
  void UpdateViewerTabStops();
  // What assistive tools read for each row: the name and size, and the other facts.
  void RefreshAccessibleRows();
  void ShowSortInHeader();
  // The entries in the list's order: the sort order, reversed when asked.
  std::vector<std::int32_t> ListOrder() const;
  QWidget* BuildFilterField(QWidget* parent);
  void ApplyFilter();
  void RefreshListFacts();
  void ApplyZoom();
  void ShowHexEntry(std::int32_t index);
  void BuildThumbnails();
  // The grid's entries: the list's picture rows in its order, those the filter hides left out.
  void RefreshThumbnails();
  // A new archive (or the same read anew): the thumbnails made so far go.
  void ResetThumbnails();
  // Entries whose bytes changed without a write of this window's to report it (Undo).
  void EntriesWrittenElsewhere(const std::vector<std::int32_t>& indices);
  void ShowThumbnailEntry(std::int32_t index);
  void BuildExternalEdits();
  // The watch of the entries handed out follows the archive that is open.
  void FollowArchiveForExternalEdits();
  // A handed-out file was saved: asks whether to bring it back, and does so.
  void OfferExternalChange(const THandedOutEntry& entry);
  void BringBackExternalEdit(const THandedOutEntry& entry);
  bool ReplaceEntryWithFile(std::int32_t index, const QString& path);
  void InitAll();
  void ClearPicture();
  bool IsWindowShortcut(const QKeySequence& keys) const;
  QList<QAction*> CommandActions() const;
  // The command actions and the recent-files items: what a long command holds off.
  QList<QAction*> HeldOffActions() const;
  void BuildRecentFiles();
  // `raster` and `form`: what the picture was decoded from, for the palette it shows.
  void ShowPicture(std::int32_t index, const QImage& picture, bool upsideDown = false,
                   std::shared_ptr<const TUniDIB> raster = nullptr,
                   std::optional<TPictureForm> form = std::nullopt);
  void BuildPaletteAndSearch();
  // The palette window, the export's state and the picture's tooltip follow the picture shown.
  void RefreshPalette();

  // Call points of the settings store and the recent-files list (start-up and shut-down).
  void RestoreSettings();
  void LoadRecentFiles();
  void SaveRecentFiles();
  void SaveSettings();

  // What ActionEntry shows, without asking about the editor's changes first.
  void ShowCurrentEntry();
  void ShowTextEntry(std::int32_t index, const std::string& name);

  // The editor holds changes to its entry's text that are not written back.
  bool TextEdited() const;
  // Before the editor's changes would be dropped: asks "Save changes to NAME?". Yes writes them
  // back (Update) and goes on only when they were written; No discards them (when `leaving`, the
  // window goes away and nothing needs showing); Cancel stays. True to go on.
  bool SettleTextEdits(bool leaving = false);
  // SettleTextEdits for a change the user started: when it does not go on (or fails), `stay`
  // puts the window back as it was before the change.
  bool SettleTextEditsOrStay(const std::function<void()>& stay);
  // Update: writes the editor's text into its entry. True when it was written.
  bool WriteTextBack();
  void MarkTextUnchanged();
  // Ctrl+V into the editor: `text` appended as its new last lines.
  void AppendEditorLines(const QString& text);
  // After a command that wrote entries: the entry `shown` is shown anew when one of the changes
  // recorded since `changesBefore` wrote it. True when it was.
  bool ShowAnewIfWritten(std::optional<std::int32_t> shown, std::size_t changesBefore);
  void ShowPictureEntry(std::int32_t index, const std::string& name, TEntryKind kind);
  std::optional<TPictureForm> PictureFormOfEntry(std::int32_t index, TEntryKind kind) const;

  TVarConst& state_;
  std::unique_ptr<TWindowServices> services_;
  TReadOnlySettings readOnlySettings_;
  TEntryListDelegate* delegate_ = nullptr;
  QWidget* canvas_ = nullptr;
  std::unique_ptr<TSoundPlayer> sound_;
  std::optional<std::int32_t> textEntry_;
  // The entry names that hold bytes above 127, the only ones that UTF-8 could read differently
  // from the list (see StatusTextFromCore).
  std::vector<std::string> eightBitNames_;
  // The entry whose picture `img` shows.
  std::optional<std::int32_t> pictureEntry_;
  // The raster and form of the picture on display when it was decoded from its entry (not when a
  // pasted picture is shown).
  std::shared_ptr<const TUniDIB> pictureRaster_;
  std::optional<TPictureForm> pictureForm_;
  // The pixel memory that each shown picture is decoded into, kept (and grown) from one picture
  // to the next so that a click finds its pages ready.
  std::shared_ptr<TRasterMemory> pictureMemory_ = std::make_shared<TRasterMemory>();
  TLongCommand* longCommand_ = nullptr;
  std::vector<std::pair<QAction*, bool>> heldOff_;
  bool openDialogCancelled_ = false;
  // A file that the next open dialog answers with instead of asking (drops).
  std::optional<QString> presetOpenFile_;
  TSortOrder sortOrder_ = TSortOrder::Archive;
  bool sortReversed_ = false;
  double zoom_ = 1.0;
  bool hexAlways_ = false;
  std::set<std::int32_t> written_;
  // This session's writes in their order, which Undo takes back from the end.
  std::vector<std::vector<std::int32_t>> writes_;  // per change, oldest first
  // The marks as they stood before each change of the directory's shape, by the number of
  // changes in writes_ once it was made: Undo of that change puts them back.
  std::map<std::size_t, std::vector<std::vector<std::int32_t>>> marksBeforeShape_;
  std::uint64_t listResets_ = 0;
  // The row whose name is being edited in the list (Rename).
  QListWidgetItem* renaming_ = nullptr;
  std::unique_ptr<QTemporaryDir> dragFolder_;
  // The directory is read again by Undo, which is no new archive: the find field stays.
  bool rereadingDirectory_ = false;
  // The find field's text as the filter last applied it.
  QString appliedFilter_;
  // The archive compared with, and what the comparison found: per entry of this archive its
  // difference and its match there (-1: none), and the names only that archive has.
  std::optional<std::string> comparedWith_;
  // Load QVK Update Pack is running: a directory read again is still this archive's.
  bool applyingPack_ = false;
  std::vector<TEntryDifference> differences_;
  std::vector<std::int32_t> matchOf_;
  QStringList removedNames_;
  bool exited_ = false;
  std::unique_ptr<TExternalEdits> externalEdits_;
  bool offeringExternalChange_ = false;
};

}  // namespace tarvex
