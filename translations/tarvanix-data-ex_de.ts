<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TPaletteChoice</name>
    <message>
        <source>%1 has colours that are not in the palette of %2.</source>
        <translation>%1 hat Farben, die nicht in der Palette von %2 sind.</translation>
    </message>
    <message>
        <source>Keep the entry&apos;s palette, so that the game&apos;s other pictures that share it stay right, or give the picture a new palette of its own?</source>
        <translation>Die Palette des Eintrags behalten, damit die anderen Bilder des Spiels, die sie teilen, richtig bleiben, oder dem Bild eine eigene neue Palette geben?</translation>
    </message>
    <message>
        <source>Keep the entry&apos;s palette</source>
        <translation>Palette des Eintrags behalten</translation>
    </message>
    <message>
        <source>New palette</source>
        <translation>Neue Palette</translation>
    </message>
    <message>
        <source>Dither (Floyd-Steinberg)</source>
        <translation>Rastern (Floyd-Steinberg)</translation>
    </message>
</context>
<context>
    <name>tarvex::CoreText</name>
    <message>
        <source>DONE! Tarvanix Data File Updated! - %1 bytes written.</source>
        <translation>FERTIG! Tarvanix-Datendatei aktualisiert! - %1 Bytes geschrieben.</translation>
    </message>
    <message>
        <source>%1 Entry Found</source>
        <translation>%1 Einträge gefunden</translation>
    </message>
    <message>
        <source>File %1 NOT FOUND!</source>
        <translation>Datei %1 NICHT GEFUNDEN!</translation>
    </message>
    <message>
        <source>%1 Not Saved: %2 is a symbolic link</source>
        <translation>%1 nicht gespeichert: %2 ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>%1 Not Saved: %2 exists</source>
        <translation>%1 nicht gespeichert: %2 existiert</translation>
    </message>
    <message>
        <source>%1 Saved to %2 (another entry has its name)</source>
        <translation>%1 gespeichert als %2 (ein anderer Eintrag trägt seinen Namen)</translation>
    </message>
    <message>
        <source>%1 Saved to %2</source>
        <translation>%1 gespeichert als %2</translation>
    </message>
    <message>
        <source>%1 Dragged out as %2 (another entry has its name)</source>
        <translation>%1 herausgezogen als %2 (ein anderer Eintrag trägt seinen Namen)</translation>
    </message>
    <message>
        <source>%1 of %2 entries saved; %3</source>
        <translation>%1 von %2 Einträgen gespeichert; %3</translation>
    </message>
    <message>
        <source>%1 of %2 entries saved</source>
        <translation>%1 von %2 Einträgen gespeichert</translation>
    </message>
    <message>
        <source>ERROR! Input file is bigger than the current entry</source>
        <translation>FEHLER! Die Eingabedatei ist größer als der aktuelle Eintrag</translation>
    </message>
    <message>
        <source>ERROR! %1 shares its bytes with another entry</source>
        <translation>FEHLER! %1 teilt seine Bytes mit einem anderen Eintrag</translation>
    </message>
    <message>
        <source>ERROR! No free space on your disk<byte value="xd"/>
Update Aborted!</source>
        <translation>FEHLER! Kein freier Platz auf dem Datenträger<byte value="xd"/>
Aktualisierung abgebrochen!</translation>
    </message>
    <message>
        <source>ERROR! %1 lies on the directory records<byte value="xd"/>
Update Aborted!</source>
        <translation>FEHLER! %1 liegt auf den Verzeichniseinträgen<byte value="xd"/>
Aktualisierung abgebrochen!</translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Overwrite?</source>
        <translation>Überschreiben?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Undo can go back no further</source>
        <translation>Weiter lässt sich nichts rückgängig machen</translation>
    </message>
    <message>
        <source>Nothing to undo</source>
        <translation>Nichts rückgängig zu machen</translation>
    </message>
    <message>
        <source>%1 partly undone: %2</source>
        <translation>%1 teilweise rückgängig gemacht: %2</translation>
    </message>
    <message>
        <source>%1 restored</source>
        <translation>%1 wiederhergestellt</translation>
    </message>
    <message>
        <source>%1 undone</source>
        <translation>%1 rückgängig gemacht</translation>
    </message>
    <message>
        <source>%1 set aside as %2</source>
        <translation>%1 beiseitegelegt als %2</translation>
    </message>
    <message>
        <source>%1 Not Pasted: no picture on display</source>
        <translation>%1 nicht eingefügt: kein Bild angezeigt</translation>
    </message>
    <message>
        <source>%1 Not Pasted: the picture is too large for an 8-bit BMP</source>
        <translation>%1 nicht eingefügt: das Bild ist zu groß für ein 8-Bit-BMP</translation>
    </message>
    <message>
        <source>%1 Not Pasted: not enough memory for the picture</source>
        <translation>%1 nicht eingefügt: nicht genug Speicher für das Bild</translation>
    </message>
    <message>
        <source>You must select at least one files to build an Update Pack.</source>
        <translation>Wählen Sie mindestens eine Datei, um ein Update-Paket zu erstellen.</translation>
    </message>
    <message>
        <source>You Must load a valid Tarvanix WAR file to load a Tarvex Update Pack</source>
        <translation>Laden Sie zuerst eine gültige Tarvanix-WAR-Datei, um ein Tarvex-Update-Paket zu laden</translation>
    </message>
    <message>
        <source>FAILED!</source>
        <translation>FEHLGESCHLAGEN!</translation>
    </message>
    <message>
        <source>ABORTED!</source>
        <translation>ABGEBROCHEN!</translation>
    </message>
    <message>
        <source>Working...</source>
        <translation>In Arbeit...</translation>
    </message>
    <message>
        <source>Press [ESC] to Abort</source>
        <translation>[ESC] drücken zum Abbrechen</translation>
    </message>
    <message>
        <source>ERROR! %1 is larger than %2 bytes<byte value="xd"/>
Import Aborted!</source>
        <translation>FEHLER! %1 ist größer als %2 Bytes<byte value="xd"/>
Import abgebrochen!</translation>
    </message>
    <message>
        <source>ERROR! The archive cannot grow past %1 bytes<byte value="xd"/>
Update Aborted!</source>
        <translation>FEHLER! Das Archiv kann nicht über %1 Bytes wachsen<byte value="xd"/>
Aktualisierung abgebrochen!</translation>
    </message>
    <message>
        <source>Update Pack CREATED! - %1 (but syncing its folder failed: %2; the pack may be lost if the system stops now)</source>
        <translation>Update-Paket ERSTELLT! - %1 (aber das Synchronisieren seines Ordners schlug fehl: %2; das Paket kann verloren gehen, wenn das System jetzt anhält)</translation>
    </message>
    <message>
        <source>Update Pack CREATED! - %1</source>
        <translation>Update-Paket ERSTELLT! - %1</translation>
    </message>
    <message>
        <source>Tarvanix WAR file Updated!</source>
        <translation>Tarvanix-WAR-Datei aktualisiert!</translation>
    </message>
    <message>
        <source>Update Pack DAMAGED! - record %1 of %2 is cut short: it and those after it were not applied</source>
        <translation>Update-Paket BESCHÄDIGT! - Datensatz %1 von %2 ist abgeschnitten: er und die folgenden wurden nicht angewendet</translation>
    </message>
    <message>
        <source>Update Pack NOT APPLIED! - the file is not a readable zip archive</source>
        <translation>Update-Paket NICHT ANGEWENDET! - die Datei ist kein lesbares Zip-Archiv</translation>
    </message>
    <message>
        <source>Update Pack NOT APPLIED! - the pack holds no DATA</source>
        <translation>Update-Paket NICHT ANGEWENDET! - das Paket enthält kein DATA</translation>
    </message>
    <message>
        <source>Update Pack NOT APPLIED! - its DATA cannot be read: wrong password, or a damaged pack</source>
        <translation>Update-Paket NICHT ANGEWENDET! - sein DATA lässt sich nicht lesen: falsches Passwort oder beschädigtes Paket</translation>
    </message>
    <message>
        <source>Update Pack NOT APPLIED! - its DATA is larger than any Update Pack can be</source>
        <translation>Update-Paket NICHT ANGEWENDET! - sein DATA ist größer, als ein Update-Paket sein kann</translation>
    </message>
    <message>
        <source>The Update Pack password is empty: set a password to build or load Update Packs.</source>
        <translation>Das Passwort für Update-Pakete ist leer: setzen Sie ein Passwort, um Update-Pakete zu erstellen oder zu laden.</translation>
    </message>
    <message>
        <source>The selected entries hold more than %1 bytes: that is too much for one Update Pack.</source>
        <translation>Die gewählten Einträge umfassen mehr als %1 Bytes: das ist zu viel für ein Update-Paket.</translation>
    </message>
    <message>
        <source>%1 is the open archive: choose another name for the Update Pack.</source>
        <translation>%1 ist das offene Archiv: wählen Sie einen anderen Namen für das Update-Paket.</translation>
    </message>
    <message>
        <source>Tarvanix DIR Data File|%1</source>
        <translation>Tarvanix-DIR-Datendatei|%1</translation>
    </message>
    <message>
        <source>Tarvanix Data EX Update Pack|%1</source>
        <translation>Tarvanix-Data-EX-Update-Paket|%1</translation>
    </message>
    <message>
        <source>All Files|%1</source>
        <translation>Alle Dateien|%1</translation>
    </message>
    <message>
        <source>negative size or offset</source>
        <translation>negative Größe oder negativer Offset</translation>
    </message>
    <message>
        <source>runs past the end of the file</source>
        <translation>reicht über das Ende der Datei hinaus</translation>
    </message>
    <message>
        <source>overlaps the directory</source>
        <translation>überlappt das Verzeichnis</translation>
    </message>
    <message>
        <source>overlaps %1</source>
        <translation>überlappt %1</translation>
    </message>
    <message>
        <source>Load QVK Update Pack (%1 entries)</source>
        <translation>QVK-Update-Paket laden (%1 Einträge)</translation>
    </message>
    <message>
        <source>Load QVK Update Pack (1 entry)</source>
        <translation>QVK-Update-Paket laden (1 Eintrag)</translation>
    </message>
    <message>
        <source>Load QVK Update Pack partly undone: %1</source>
        <translation>QVK-Update-Paket laden teilweise rückgängig gemacht: %1</translation>
    </message>
    <message>
        <source>Load QVK Update Pack undone</source>
        <translation>QVK-Update-Paket laden rückgängig gemacht</translation>
    </message>
    <message>
        <source>%1 Entry Found - 1 record not read</source>
        <translation>%1 Einträge gefunden - 1 Datensatz nicht gelesen</translation>
    </message>
    <message>
        <source>%1 Entry Found - %2 records not read</source>
        <translation>%1 Einträge gefunden - %2 Datensätze nicht gelesen</translation>
    </message>
    <message>
        <source>%1: the directory goes on past the %2 entries the table holds; 1 more record was not read, and only the first %3 entries are listed</source>
        <translation>%1: das Verzeichnis reicht über die %2 Einträge hinaus, die die Tabelle fasst; 1 weiterer Datensatz wurde nicht gelesen, und nur die ersten %3 Einträge werden gezeigt</translation>
    </message>
    <message>
        <source>%1: the directory goes on past the %2 entries the table holds; %3 more records were not read, and only the first %4 entries are listed</source>
        <translation>%1: das Verzeichnis reicht über die %2 Einträge hinaus, die die Tabelle fasst; %3 weitere Datensätze wurden nicht gelesen, und nur die ersten %4 Einträge werden gezeigt</translation>
    </message>
    <message>
        <source>%1 %2, and no change can be written while it is there.<byte value="xd"/>
Set it aside? It is renamed to %3.foreign-1 (or the next free number), not deleted.</source>
        <translation>%1: %2, und solange es dort liegt, lässt sich keine Änderung schreiben.<byte value="xd"/>
Beiseitelegen? Es wird in %3.foreign-1 (oder die nächste freie Nummer) umbenannt, nicht gelöscht.</translation>
    </message>
    <message>
        <source>%1<byte value="xd"/>
It stays where it is, and no change can be written.</source>
        <translation>%1<byte value="xd"/>
Es bleibt, wo es ist, und keine Änderung lässt sich schreiben.</translation>
    </message>
    <message>
        <source>Tarvanix WAR file Updated! - 1 entry added</source>
        <translation>Tarvanix-WAR-Datei aktualisiert! - 1 Eintrag hinzugefügt</translation>
    </message>
    <message>
        <source>Tarvanix WAR file Updated! - %1 entries added</source>
        <translation>Tarvanix-WAR-Datei aktualisiert! - %1 Einträge hinzugefügt</translation>
    </message>
    <message>
        <source>1 entry of this pack is not in the archive: add it?</source>
        <translation>1 Eintrag dieses Pakets ist nicht im Archiv: hinzufügen?</translation>
    </message>
    <message>
        <source>%1 entries of this pack are not in the archive: add them?</source>
        <translation>%1 Einträge dieses Pakets sind nicht im Archiv: hinzufügen?</translation>
    </message>
    <message>
        <source>%1 entries added</source>
        <translation>%1 Einträge hinzugefügt</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 hinzugefügt</translation>
    </message>
    <message>
        <source>%1 entries deleted</source>
        <translation>%1 Einträge gelöscht</translation>
    </message>
    <message>
        <source>%1 deleted</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message>
        <source>%1 renamed to %2</source>
        <translation>%1 umbenannt in %2</translation>
    </message>
    <message>
        <source>%1 moved to entry %2</source>
        <translation>%1 an Eintrag %2 verschoben</translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation>%1 hinzufügen</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>%1 löschen</translation>
    </message>
    <message>
        <source>Rename %1</source>
        <translation>%1 umbenennen</translation>
    </message>
    <message>
        <source>Move %1</source>
        <translation>%1 verschieben</translation>
    </message>
    <message>
        <source>No archive is open</source>
        <translation>Kein Archiv ist geöffnet</translation>
    </message>
    <message>
        <source>%1 was opened read-only: no change can be written</source>
        <translation>%1 wurde schreibgeschützt geöffnet: keine Änderung kann geschrieben werden</translation>
    </message>
    <message>
        <source>ERROR! The archive already has an entry named %1: to replace its bytes, import the file into it<byte value="xd"/>
Nothing was added.</source>
        <translation>FEHLER! Das Archiv hat schon einen Eintrag namens %1: um seine Bytes zu ersetzen, importieren Sie die Datei in ihn<byte value="xd"/>
Nichts wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>ERROR! The archive already has an entry named %1: to replace its bytes, import the file into it<byte value="xd"/>
Nothing was renamed.</source>
        <translation>FEHLER! Das Archiv hat schon einen Eintrag namens %1: um seine Bytes zu ersetzen, importieren Sie die Datei in ihn<byte value="xd"/>
Nichts wurde umbenannt.</translation>
    </message>
    <message>
        <source>ERROR! %1 is longer than the 36 bytes an entry&apos;s name may have<byte value="xd"/>
Nothing was renamed.</source>
        <translation>FEHLER! %1 ist länger als die 36 Bytes, die der Name eines Eintrags haben darf<byte value="xd"/>
Nichts wurde umbenannt.</translation>
    </message>
    <message>
        <source>ERROR! %1 is longer than the 36 bytes an entry&apos;s name may have<byte value="xd"/>
Nothing was added.</source>
        <translation>FEHLER! %1 ist länger als die 36 Bytes, die der Name eines Eintrags haben darf<byte value="xd"/>
Nichts wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>ERROR! An entry&apos;s name cannot be empty<byte value="xd"/>
Nothing was renamed.</source>
        <translation>FEHLER! Der Name eines Eintrags darf nicht leer sein<byte value="xd"/>
Nichts wurde umbenannt.</translation>
    </message>
    <message>
        <source>ERROR! An archive holds at most 3000 entries; this one has %1<byte value="xd"/>
Nothing was added.</source>
        <translation>FEHLER! Ein Archiv fasst höchstens 3000 Einträge; dieses hat %1<byte value="xd"/>
Nichts wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>ERROR! No free space on your disk<byte value="xd"/>
Nothing was changed.</source>
        <translation>FEHLER! Kein freier Platz auf dem Datenträger<byte value="xd"/>
Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>ERROR! %1 is given twice: an archive&apos;s new entries need names of their own<byte value="xd"/>
Nothing was added.</source>
        <translation>FEHLER! %1 ist zweimal angegeben: die neuen Einträge eines Archivs brauchen eigene Namen<byte value="xd"/>
Nichts wurde hinzugefügt.</translation>
    </message>
</context>
<context>
    <name>tarvex::EntryFacts</name>
    <message>
        <source>BMP picture</source>
        <translation>BMP-Bild</translation>
    </message>
    <message>
        <source>PCX picture</source>
        <translation>PCX-Bild</translation>
    </message>
    <message>
        <source>Wave sound</source>
        <translation>Wave-Klang</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>Kind: </source>
        <translation>Art: </translation>
    </message>
    <message>
        <source>Size: </source>
        <translation>Größe: </translation>
    </message>
    <message>
        <source> bytes</source>
        <translation> Bytes</translation>
    </message>
    <message>
        <source>Offset: </source>
        <translation>Offset: </translation>
    </message>
    <message>
        <source>Index: </source>
        <translation>Index: </translation>
    </message>
    <message>
        <source>Problem: </source>
        <translation>Problem: </translation>
    </message>
</context>
<context>
    <name>tarvex::TEntryListBox</name>
    <message>
        <source> bytes</source>
        <translation> Bytes</translation>
    </message>
    <message>
        <source> Kb</source>
        <translation> KB</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Written</source>
        <translation>Geschrieben</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>File &gt; Open War*.Dir to open an archive</source>
        <translation>Datei &gt; War*.Dir öffnen öffnet ein Archiv</translation>
    </message>
</context>
<context>
    <name>tarvex::TF_About</name>
    <message>
        <source>By</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Über...</translation>
    </message>
</context>
<context>
    <name>tarvex::TF_Main</name>
    <message>
        <source>, picture %1 by %2 pixels</source>
        <translation>, Bild %1 mal %2 Pixel</translation>
    </message>
    <message>
        <source> Hex</source>
        <translation> Hex</translation>
    </message>
    <message>
        <source> Sound</source>
        <translation> Klang</translation>
    </message>
    <message>
        <source> Unknown File Type</source>
        <translation> Unbekannter Dateityp</translation>
    </message>
    <message>
        <source> Text Entry</source>
        <translation> Texteintrag</translation>
    </message>
    <message>
        <source> Unknown Bitmap</source>
        <translation> Unbekanntes Bitmap</translation>
    </message>
    <message>
        <source> Unknown PCX</source>
        <translation> Unbekanntes PCX</translation>
    </message>
    <message>
        <source> Image (</source>
        <translation> Bild (</translation>
    </message>
    <message>
        <source>Not Updated: the text belongs to an archive that is no longer open</source>
        <translation>Nicht aktualisiert: der Text gehört zu einem Archiv, das nicht mehr offen ist</translation>
    </message>
    <message>
        <source> Not Updated: the text holds characters outside the 8-bit code page</source>
        <translation> Nicht aktualisiert: der Text enthält Zeichen außerhalb der 8-Bit-Codepage</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open War*.Dir</source>
        <translation>War*.Dir öffnen</translation>
    </message>
    <message>
        <source>&amp;Import to Selected Entry</source>
        <translation>In gewählten Eintrag &amp;importieren</translation>
    </message>
    <message>
        <source>&amp;Extract Selected Files</source>
        <translation>Gewählte Dateien &amp;extrahieren</translation>
    </message>
    <message>
        <source>Load QVK Update Pack</source>
        <translation>QVK-Update-Paket laden</translation>
    </message>
    <message>
        <source>Save QVK Update Pack</source>
        <translation>QVK-Update-Paket speichern</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Stretch Paste</source>
        <translation>Gestreckt einfügen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>&amp;Home Page</source>
        <translation>&amp;Homepage</translation>
    </message>
    <message>
        <source>E-&amp;Mail</source>
        <translation>E-&amp;Mail</translation>
    </message>
    <message>
        <source>&amp;Reopen</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Open Tarvanix WAR*.DIR File</source>
        <translation>Tarvanix-WAR*.DIR-Datei öffnen</translation>
    </message>
    <message>
        <source>Import to Selected Entry (CTRL+I)</source>
        <translation>In gewählten Eintrag importieren (STRG+I)</translation>
    </message>
    <message>
        <source>Extract Entry (CTRL+E)</source>
        <translation>Eintrag extrahieren (STRG+E)</translation>
    </message>
    <message>
        <source>Copy (CTRL+C)</source>
        <translation>Kopieren (STRG+C)</translation>
    </message>
    <message>
        <source>Paste (CTRL+V)</source>
        <translation>Einfügen (STRG+V)</translation>
    </message>
    <message>
        <source>Stretch Paste (CTRL+B)</source>
        <translation>Gestreckt einfügen (STRG+B)</translation>
    </message>
    <message>
        <source>InterNet Home Page</source>
        <translation>Homepage im Internet</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Trennlinie</translation>
    </message>
    <message>
        <source>Find entries</source>
        <translation>Einträge suchen</translation>
    </message>
    <message>
        <source>Shows only the entries whose names match; Down moves into the list</source>
        <translation>Zeigt nur die Einträge, deren Namen passen; Pfeil nach unten wechselt in die Liste</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Text of the entry</source>
        <translation>Text des Eintrags</translation>
    </message>
    <message>
        <source>The picture of the entry</source>
        <translation>Das Bild des Eintrags</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Bytes of the entry</source>
        <translation>Bytes des Eintrags</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source> bytes</source>
        <translation> Bytes</translation>
    </message>
    <message>
        <source>, written</source>
        <translation>, geschrieben</translation>
    </message>
    <message>
        <source>, offset </source>
        <translation>, Offset </translation>
    </message>
    <message>
        <source>Typing</source>
        <translation>Tippen</translation>
    </message>
    <message>
        <source>Nothing to undo</source>
        <translation>Nichts rückgängig zu machen</translation>
    </message>
    <message>
        <source>&amp;Undo </source>
        <translation>&amp;Rückgängig: </translation>
    </message>
    <message>
        <source> Not Pasted: its text is not in the editor</source>
        <translation> Nicht eingefügt: sein Text ist nicht im Editor</translation>
    </message>
    <message>
        <source>No entry has the name of a dropped file</source>
        <translation>Kein Eintrag trägt den Namen einer abgelegten Datei</translation>
    </message>
    <message>
        <source>Replace %1 entries with the dropped files of their names?</source>
        <translation>%1 Einträge durch die abgelegten Dateien gleichen Namens ersetzen?</translation>
    </message>
    <message>
        <source>%1 of %2 entries replaced</source>
        <translation>%1 von %2 Einträgen ersetzt</translation>
    </message>
    <message>
        <source>No BMP or PCX entry selected</source>
        <translation>Kein BMP- oder PCX-Eintrag gewählt</translation>
    </message>
    <message>
        <source>Export Pictures as PNG</source>
        <translation>Bilder als PNG exportieren</translation>
    </message>
    <message>
        <source> Not Exported: the picture cannot be read</source>
        <translation> Nicht exportiert: das Bild lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>Export aborted: </source>
        <translation>Export abgebrochen: </translation>
    </message>
    <message>
        <source> (%1 not exported)</source>
        <translation> (%1 nicht exportiert)</translation>
    </message>
    <message>
        <source> Not Imported: only a BMP entry takes a picture</source>
        <translation> Nicht importiert: nur ein BMP-Eintrag nimmt ein Bild auf</translation>
    </message>
    <message>
        <source> Not Imported: </source>
        <translation> Nicht importiert: </translation>
    </message>
    <message>
        <source> Not Imported: the picture is too large for an 8-bit BMP</source>
        <translation> Nicht importiert: das Bild ist zu groß für ein 8-Bit-BMP</translation>
    </message>
    <message>
        <source>Export Pictures as &amp;PNG...</source>
        <translation>Bilder als &amp;PNG exportieren...</translation>
    </message>
    <message>
        <source>Import &amp;Picture to Selected Entry...</source>
        <translation>Bil&amp;d in gewählten Eintrag importieren...</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Suchen...</translation>
    </message>
    <message>
        <source>&amp;Sort by</source>
        <translation>Sor&amp;tieren nach</translation>
    </message>
    <message>
        <source>&amp;Archive Order</source>
        <translation>&amp;Archivreihenfolge</translation>
    </message>
    <message>
        <source>&amp;Name</source>
        <translation>&amp;Name</translation>
    </message>
    <message>
        <source>&amp;Size</source>
        <translation>&amp;Größe</translation>
    </message>
    <message>
        <source>&amp;Kind</source>
        <translation>&amp;Typ</translation>
    </message>
    <message>
        <source>&amp;Offset</source>
        <translation>&amp;Offset</translation>
    </message>
    <message>
        <source>&amp;Written</source>
        <translation>Ges&amp;chrieben</translation>
    </message>
    <message>
        <source>&amp;Reverse Order</source>
        <translation>&amp;Umgekehrte Reihenfolge</translation>
    </message>
    <message>
        <source>&amp;Fit to Window</source>
        <translation>An &amp;Fenster anpassen</translation>
    </message>
    <message>
        <source>&amp;100 %</source>
        <translation>&amp;100 %</translation>
    </message>
    <message>
        <source>&amp;200 %</source>
        <translation>&amp;200 %</translation>
    </message>
    <message>
        <source>&amp;400 %</source>
        <translation>&amp;400 %</translation>
    </message>
    <message>
        <source>&amp;800 %</source>
        <translation>&amp;800 %</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Hex</source>
        <translation>&amp;Hex</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>Find (Ctrl+F): TITLE, *.PCX, UNIT?.STR</source>
        <translation>Suchen (Strg+F): TITLE, *.PCX, UNIT?.STR</translation>
    </message>
    <message>
        <source> Entry Found</source>
        <translation> Einträge gefunden</translation>
    </message>
    <message>
        <source>%1 of %2 entries</source>
        <translation>%1 von %2 Einträgen</translation>
    </message>
    <message>
        <source>
Written in this session</source>
        <translation>
In dieser Sitzung geschrieben</translation>
    </message>
    <message>
        <source>Pictures|%1</source>
        <translation>Bilder|%1</translation>
    </message>
    <message>
        <source>Save changes to %1?</source>
        <translation>Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>Replace %1 with %2?</source>
        <translation>%1 durch %2 ersetzen?</translation>
    </message>
    <message>
        <source>%1 of %2 pictures exported to %3</source>
        <translation>%1 von %2 Bildern exportiert nach %3</translation>
    </message>
    <message>
        <source>Export Pa&amp;lette...</source>
        <translation>Pa&amp;lette exportieren...</translation>
    </message>
    <message>
        <source>&amp;Palette</source>
        <translation>&amp;Palette</translation>
    </message>
    <message>
        <source>Find in &amp;Texts...</source>
        <translation>In &amp;Texten suchen...</translation>
    </message>
    <message>
        <source>No picture on display</source>
        <translation>Kein Bild angezeigt</translation>
    </message>
    <message>
        <source>The picture has no palette: %1 bits per pixel</source>
        <translation>Das Bild hat keine Palette: %1 Bit pro Pixel</translation>
    </message>
    <message>
        <source>The picture has no palette</source>
        <translation>Das Bild hat keine Palette</translation>
    </message>
    <message>
        <source>%1 bits per pixel</source>
        <translation>%1 Bit pro Pixel</translation>
    </message>
    <message>
        <source>, a palette of %1 colours</source>
        <translation>, eine Palette von %1 Farben</translation>
    </message>
    <message>
        <source>, no palette</source>
        <translation>, keine Palette</translation>
    </message>
    <message>
        <source>, not compressed</source>
        <translation>, nicht komprimiert</translation>
    </message>
    <message>
        <source>, RLE compressed</source>
        <translation>, RLE-komprimiert</translation>
    </message>
    <message>
        <source>, RLE8 compressed</source>
        <translation>, RLE8-komprimiert</translation>
    </message>
    <message>
        <source>, RLE4 compressed</source>
        <translation>, RLE4-komprimiert</translation>
    </message>
    <message>
        <source>, bit fields, not compressed</source>
        <translation>, Bitfelder, nicht komprimiert</translation>
    </message>
    <message>
        <source>%1: %2 colours</source>
        <translation>%1: %2 Farben</translation>
    </message>
    <message>
        <source>Palette Not Exported: </source>
        <translation>Palette nicht exportiert: </translation>
    </message>
    <message>
        <source>Palette Files</source>
        <translation>Palettendateien</translation>
    </message>
    <message>
        <source>Palette Not Exported: the file name ends in neither .pal, .gpl nor .act</source>
        <translation>Palette nicht exportiert: der Dateiname endet weder auf .pal noch auf .gpl oder .act</translation>
    </message>
    <message>
        <source> Palette Exported to </source>
        <translation> Palette exportiert nach </translation>
    </message>
    <message>
        <source> Not Imported</source>
        <translation> Nicht importiert</translation>
    </message>
    <message>
        <source>&amp;Add Files...</source>
        <translation>Dateien &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Delete...</source>
        <translation>&amp;Löschen...</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>Move U&amp;p</source>
        <translation>Nach &amp;oben verschieben</translation>
    </message>
    <message>
        <source>Move Do&amp;wn</source>
        <translation>Nach unte&amp;n verschieben</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Delete this entry from the archive?%1</source>
        <translation>Diesen Eintrag aus dem Archiv löschen?%1</translation>
    </message>
    <message>
        <source>Delete these %1 entries from the archive?%2</source>
        <translation>Diese %1 Einträge aus dem Archiv löschen?%2</translation>
    </message>
    <message>
        <source>no program of the desktop opens it</source>
        <translation>kein Programm des Desktops öffnet sie</translation>
    </message>
    <message>
        <source>%1 cannot be started</source>
        <translation>%1 kann nicht gestartet werden</translation>
    </message>
    <message>
        <source> Not Opened: </source>
        <translation> Nicht geöffnet: </translation>
    </message>
    <message>
        <source> Opened in another program: %1</source>
        <translation> In einem anderen Programm geöffnet: %1</translation>
    </message>
    <message>
        <source> Not Imported: the entry is no longer in the archive</source>
        <translation> Nicht importiert: der Eintrag ist nicht mehr im Archiv</translation>
    </message>
    <message>
        <source>Bring the changes to %1 back into the archive?</source>
        <translation>Die Änderungen an %1 zurück ins Archiv übernehmen?</translation>
    </message>
    <message>
        <source> Not Imported: the file cannot be read</source>
        <translation> Nicht importiert: die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source> Not Imported: the picture cannot be read</source>
        <translation> Nicht importiert: das Bild kann nicht gelesen werden</translation>
    </message>
    <message>
        <source> Brought back from %1</source>
        <translation> Zurückgeholt aus %1</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Miniaturansichten</translation>
    </message>
    <message>
        <source>Edit Ex&amp;ternally</source>
        <translation>Ex&amp;tern bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Thumbnails</source>
        <translation>&amp;Miniaturansichten</translation>
    </message>
    <message>
        <source>, changed</source>
        <translation>, geändert</translation>
    </message>
    <message>
        <source>, added</source>
        <translation>, hinzugefügt</translation>
    </message>
    <message>
        <source>Compare &amp;With...</source>
        <translation>&amp;Vergleichen mit...</translation>
    </message>
    <message>
        <source>Select C&amp;hanged</source>
        <translation>&amp;Geänderte auswählen</translation>
    </message>
    <message>
        <source>Only D&amp;ifferences</source>
        <translation>Nur &amp;Unterschiede</translation>
    </message>
    <message>
        <source>Removed Entries</source>
        <translation>Entfernte Einträge</translation>
    </message>
    <message>
        <source>Open an archive first: it is compared with the one you choose.</source>
        <translation>Öffnen Sie zuerst ein Archiv: es wird mit dem gewählten verglichen.</translation>
    </message>
    <message>
        <source>%1 is the open archive: choose another one to compare it with.</source>
        <translation>%1 ist das geöffnete Archiv: wählen Sie ein anderes zum Vergleichen.</translation>
    </message>
    <message>
        <source>%1 cannot be compared whole: its directory goes on past the table.</source>
        <translation>%1 kann nicht ganz verglichen werden: sein Verzeichnis geht über die Tabelle hinaus.</translation>
    </message>
    <message>
        <source>%1 changed, %2 added, %3 removed since %4</source>
        <translation>%1 geändert, %2 hinzugefügt, %3 entfernt seit %4</translation>
    </message>
    <message>
        <source>The comparison with %1 ended: %2</source>
        <translation>Der Vergleich mit %1 wurde beendet: %2</translation>
    </message>
    <message>
        <source>Removed Entries (%1)</source>
        <translation>Entfernte Einträge (%1)</translation>
    </message>
    <message>
        <source>Every entry of %1 is in this archive.</source>
        <translation>Jeder Eintrag von %1 ist in diesem Archiv.</translation>
    </message>
    <message>
        <source>In %1, not in this archive:</source>
        <translation>In %1, nicht in diesem Archiv:</translation>
    </message>
    <message>
        <source>Entries removed since %1</source>
        <translation>Seit %1 entfernte Einträge</translation>
    </message>
    <message>
        <source>Compare with another archive first: File &gt; Compare With...</source>
        <translation>Vergleichen Sie zuerst mit einem anderen Archiv: Datei &gt; Vergleichen mit...</translation>
    </message>
    <message>
        <source>Changed or added entries selected: %1</source>
        <translation>Geänderte oder hinzugefügte Einträge ausgewählt: %1</translation>
    </message>
    <message>
        <source> (not selected, hidden by the find field: %1)</source>
        <translation> (nicht ausgewählt, vom Suchfeld ausgeblendet: %1)</translation>
    </message>
    <message>
        <source>
Changed: its bytes differ from the compared archive&apos;s</source>
        <translation>
Geändert: seine Bytes weichen von denen des verglichenen Archivs ab</translation>
    </message>
    <message>
        <source>
Added: the compared archive has no such entry</source>
        <translation>
Hinzugefügt: das verglichene Archiv hat keinen solchen Eintrag</translation>
    </message>
</context>
<context>
    <name>tarvex::TPaletteGrid</name>
    <message>
        <source>Index %1: %2, %3, %4</source>
        <translation>Index %1: %2, %3, %4</translation>
    </message>
    <message>
        <source> (unused)</source>
        <translation> (unbenutzt)</translation>
    </message>
</context>
<context>
    <name>tarvex::TPaletteWindow</name>
    <message>
        <source>Palette</source>
        <translation>Palette</translation>
    </message>
</context>
<context>
    <name>tarvex::TStatusBar</name>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Size of the selection</source>
        <translation>Größe der Auswahl</translation>
    </message>
</context>
<context>
    <name>tarvex::TTextSearchPanel</name>
    <message>
        <source>Find in Texts</source>
        <translation>In Texten suchen</translation>
    </message>
    <message>
        <source>Text to find in the entries</source>
        <translation>In den Einträgen zu suchender Text</translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation>Zu suchender Text</translation>
    </message>
    <message>
        <source>&amp;Match case</source>
        <translation>&amp;Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>&amp;Every entry&apos;s bytes</source>
        <translation>&amp;Alle Einträge (ihre Bytes)</translation>
    </message>
    <message>
        <source>Fin&amp;d</source>
        <translation>Su&amp;chen</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>Anhal&amp;ten</translation>
    </message>
    <message>
        <source>Entry</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Zeile</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Lines found</source>
        <translation>Gefundene Zeilen</translation>
    </message>
    <message>
        <source>Search stopped</source>
        <translation>Suche angehalten</translation>
    </message>
    <message>
        <source>No archive is open</source>
        <translation>Kein Archiv geöffnet</translation>
    </message>
    <message>
        <source>Type the text to find</source>
        <translation>Geben Sie den zu suchenden Text ein</translation>
    </message>
    <message>
        <source>The text holds characters outside the 8-bit code page</source>
        <translation>Der Text enthält Zeichen außerhalb der 8-Bit-Codepage</translation>
    </message>
    <message>
        <source>The text to find cannot hold a line break</source>
        <translation>Der zu suchende Text kann keinen Zeilenumbruch enthalten</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <source>Search stopped: the archive was closed</source>
        <translation>Suche angehalten: das Archiv wurde geschlossen</translation>
    </message>
    <message>
        <source>Search stopped: %1</source>
        <translation>Suche angehalten: %1</translation>
    </message>
    <message>
        <source>%1; the first %2 lines are listed, the search stopped there</source>
        <translation>%1; die ersten %2 Zeilen sind aufgeführt, dort hielt die Suche an</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Searching... %1 %, %2</source>
        <translation>Suche läuft... %1 %, %2</translation>
    </message>
    <message>
        <source>Lines found: %1, entries: %2</source>
        <translation>Gefundene Zeilen: %1, Einträge: %2</translation>
    </message>
    <message>
        <source>Search stopped: the archive changed</source>
        <translation>Suche angehalten: das Archiv hat sich geändert</translation>
    </message>
</context>
</TS>
