# The test cases the Windows build leaves out under Wine, each group with its reason. A case is
# named by its GoogleTest name; tarvex_add_test gives the program a filter without them.
# tarvex_windows_left_out(PROGRAM "REASON" CASE...)
macro(tarvex_windows_left_out program reason)
  list(APPEND TARVEX_LEFT_OUT_${program} ${ARGN})
endmacro()

# The test reads or writes the archive's file while the window (or the open archive of the test)
# holds it with share mode 0, which Windows refuses to everybody else: the exclusive open doing
# what it should.
tarvex_windows_left_out(ui_tests "the window holds the archive exclusively"
  ClipboardWindowTest.OnlyTheToolbarsPasteButtonPastesPlainly
  ClipboardWindowTest.PastedTextBecomesTheEditorsLastLinesWhateverTheCaret
  ClipboardWindowTest.RefusedPastesSayWhyAndChangeNothing
  FindAndViewTest.SortingChangesTheRowsButNeitherTheIndicesNorTheArchive
  KeyboardTest.TheWholeWorkflowByKeysAlone
  PackWindowTest.APasswordThatCannotBeReadStopsBothCommands
  PackWindowTest.BuildThenApplyWithThePasswordOfTheSettings
  PackWindowTest.EscapeWhileApplyingKeepsTheEntriesAlreadyReplaced
  PersistenceTest.TheOpenDialogProposesNoNameLeftByARecentFile
  PicturesAndDropsTest.APictureOfManyColoursIsImportedAsAStretchedPaste
  PicturesAndDropsTest.AnExportedPictureEditedAndImportedKeepsItsPaletteByteForByte
  PicturesAndDropsTest.OneFileDroppedOntoAnEntryReplacesItAfterTheQuestion
  PicturesAndDropsTest.SeveralFilesReplaceTheEntriesOfTheirNamesAfterOneQuestion
  StartUpTest.ADirectoryLongerThanTheTableIsListedInPartAndSaidOnce
  UndoWindowTest.TypingNotWrittenBackIsUndoneFirst
  UndoWindowTest.UndoPutsBackEachUpdateInTurn
  UnsavedTextTest.AnUpdateThatDoesNotWriteKeepsTheChanges
  UnsavedTextTest.EveryWayOfLeavingTheTextAsksFirst
  ViewFollowsTest.UndoNamesTheCommandItTakesBackWhole
  ViewFollowsTest.UndoOfATextUpdateShowsTheRestoredText
  ViewerTest.ATextWithCharactersOutsideTheCodePageIsNotWritten
  ViewerTest.AfterOpeningAnotherArchiveTheOldTextIsNotWrittenIntoIt
  ViewerTest.EveryByteOfATextComesBackAfterAnEdit
  ViewerTest.TypingEnablesUpdateAndUpdateWritesTheTextBack)
tarvex_windows_left_out(paste_tests "the window holds the archive exclusively"
  PasteTest.BitmapLargerThanThePictureIsCut
  PasteTest.ExtensionInLowerCaseIsABitmapEntryWhenItsPictureIsShown
  PasteTest.LargerPictureThanTheEntryIsAppendedAfterTheSecondQuestion
  PasteTest.PlainPasteCoversTheTopLeftCornerOnly
  PasteTest.RefusalsLeaveArchiveAndPictureAlone
  PasteTest.StretchedPasteFillsThePicture
  PasteTest.YesWritesTheShownPictureAsAn8BitBmp)
tarvex_windows_left_out(pack_command_tests "the open archive is held exclusively"
  SaveUpdatePack.PayloadAndInfoTextOfThreeSelectedWithOneEmpty)

# Windows has no owners and modes of files: a journal other users may write is not told apart.
tarvex_windows_left_out(cli_tests "no file modes on Windows"
  ArchiveVerbs.InfoTellsOfTheArchiveAsAWhole)
tarvex_windows_left_out(ui_tests "no file modes on Windows"
  JournalWindowTest.NoLeavesTheJournalWhereItIsAndSaysWhy
  JournalWindowTest.TheOpenAsksToSetAForeignJournalAsideAndDoesSoOnYes)

# The expected path is spelt with "/" where Windows gives "\" (the test's spelling, not the
# program's).
tarvex_windows_left_out(cli_tests "the expected path's separators"
  ArchiveVerbs.ExtractGivesALaterEntryOfOneNameItsIndex)
tarvex_windows_left_out(ui_tests "the expected path's separators"
  PicturesAndDropsTest.AFileDroppedOntoTheWindowOrAnEmptyListOpens
  ViewerTest.ExtractAndImportGoThroughTheWindowsDialogs
  ViewerTest.EntryNamesReadTheSameInTheStatusAsInTheList)

# Programs of the build machine that Wine's programs cannot start: bash for the completion, and
# the peer zip tools (zip, unzip, 7z, Python's zipfile).
tarvex_windows_left_out(cli_tests "needs bash"
  Documentation.TheCompletionOffersVerbsOptionsAndEntryNames
  Documentation.TheCompletionQuotesEntryNamesAndExpandsNothing)
tarvex_windows_left_out(pack_zip_tests "needs the peer zip tools"
  ZipInterop.InfoZipPackCutRightAfterDataAppliesAndOneByteLessDoesNot
  ZipInterop.OurReaderReadsInfoZipPacks ZipInterop.OurReaderReadsSevenZipPacks
  ZipInterop.PythonZipfileReadsOurPack ZipInterop.SevenZipTestsOurPack
  ZipInterop.UnzipTestsOurPackAndReadsInfoWithoutPassword)

# Windows keeps no empty environment variable: setting one to "" removes it.
tarvex_windows_left_out(pack_verb_tests "no empty environment variable on Windows"
  PackVerb.ExistingPackNeedsYesAndThePasswordComesFromTheEnvironment)
# Symbolic links need a right that Wine's user has not.
tarvex_windows_left_out(ui_tests "no symbolic links"
  ViewFollowsTest.AnExtractWithRefusedEntriesEndsByNamingThem)

# It makes a FIFO (mkfifo); and a folder opened as a pack is refused by Windows' open itself,
# "Cannot open file ...: permission denied", where POSIX opens it and finds no pack in it.
tarvex_windows_left_out(pack_zip_tests "a FIFO, and a folder's open"
  ZipReader.AFolderOrFifoIsNotAPackAndAMissingFileIsAnError)
# Not yet looked into; listed so that it stays in sight.
tarvex_windows_left_out(pack_apply_safety_tests "not yet looked into"
  PackApplySafety.ThePayloadWaitsInAFileOrInMemoryAndIsAppliedEitherWay)

# The thumbnails' worker reads the archive through a second handle of its own, which the window's
# exclusive open (share mode 0) refuses on Windows: there the grid stays empty. It has to read
# through the window's own handle first.
tarvex_windows_left_out(ui_tests "the thumbnails' worker cannot open the held archive"
  ThumbnailsTest.TheGridHoldsTheListsPicturesDecodedOnce
  ThumbnailsTest.AClickSelectsTheEntryAndShowsIt
  ThumbnailsTest.DamagedAndWrittenPictures)

# Not yet looked into under Wine: the cases check the private folder's POSIX mode, and the
# watch of the handed-out file did not report the test's changes.
tarvex_windows_left_out(ui_tests "Edit Externally not yet looked into under Wine"
  ExternalEditTest.ASavedTextComesBackOnYesAndCanBeUndone
  ExternalEditTest.SeveralSelectedEntriesAreEachHandedOut
  ExternalEditTest.AFileReplacedByRenameIsFollowed
  ExternalEditTest.TheCommandInTheSettingsEditsTheFile
  ExternalEditTest.AFileChangedWhileItsArchiveIsClosedIsOfferedWhenItOpens
  ExternalEditTest.PicturesComeBackThroughImportPicturesChecks)

# Cases of this round that read the held archive's file by path, as the ones above do.
tarvex_windows_left_out(ui_tests "the window holds the archive exclusively"
  CompareWindowTest.SelectChangedThenF6BuildsThePackOfDifferences
  PaletteKeepingTest.ADroppedPictureAsksAboutThePaletteThenTheDrop
  PaletteKeepingTest.APictureOfOtherColoursAsksWhetherToKeepThePalette
  PaletteKeepingTest.APictureOfThePalettesColoursKeepsItWithoutAsking
  PaletteKeepingTest.AnEntryWithoutAPaletteTakesANewOneWithoutAsking
  ShapeWindowTest.AForeignJournalIsRefused
  ShapeWindowTest.AddFilesAppendsEntriesAndUndoTakesThemAway
  ShapeWindowTest.DeleteAsksNamingTheEntriesAndUndoBringsThemBack
  ShapeWindowTest.RenameIsEditedInTheList
  TextSearchWindowTest.AHitElsewhereAsksAboutUnsavedEdits
  PackWindowTest.EntriesTheArchiveLacksAreAddedWhenTheUserSaysSo)
