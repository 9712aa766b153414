<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Localizable</name>
    <message numerus="yes">
        <source>%n documents</source>
        <translation>
            <numerusform>%n Dokument</numerusform>
            <numerusform>%n Dokumente</numerusform>
        </translation>
    </message>
    <message>
        <source>%@ (will be set on confirm)</source>
        <translation>%@ (wird beim Bestätigen gesetzt)</translation>
    </message>
    <message>
        <source>%@ crashed in the previous run</source>
        <translation>%@ ist beim letzten Mal abgestürzt</translation>
    </message>
    <message>
        <source>%@: %@</source>
        <translation>%@: %@</translation>
    </message>
    <message>
        <source>Could not create document schema</source>
        <translation>Das Dokument konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>Data missing</source>
        <translation>Daten fehlen</translation>
    </message>
    <message>
        <source>Did not find object to update.</source>
        <translation>Das zu aktualisierende Dokument wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>E-invoices cannot be read yet</source>
        <translation>E-Rechnungen können noch nicht gelesen werden</translation>
    </message>
    <message>
        <source>Email has not been handled due to internal error. Please contact support for help.</source>
        <translation>Die E-Mail wurde wegen eines internen Fehlers nicht verarbeitet. Bitte wenden Sie sich an den Support.</translation>
    </message>
    <message>
        <source>Email without data</source>
        <translation>E-Mail ohne Inhalt</translation>
    </message>
    <message>
        <source>File has no content</source>
        <translation>Die Datei hat keinen Inhalt</translation>
    </message>
    <message>
        <source>From tracker: %@</source>
        <translation>Aus dem beobachteten Ordner: %@</translation>
    </message>
    <message>
        <source>HTML to PDF conversion did fail</source>
        <translation>Die Umwandlung der Webseite in ein PDF ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>Nothing to import</source>
        <translation>Nichts zu importieren</translation>
    </message>
    <message>
        <source>Operation was cancelled</source>
        <translation>Der Vorgang wurde abgebrochen</translation>
    </message>
    <message>
        <source>Private MOC not found</source>
        <translation>Der Import hat keinen eigenen Datenkontext</translation>
    </message>
    <message>
        <source>Receipt Imported</source>
        <translation>Beleg importiert</translation>
    </message>
    <message>
        <source>The PDF file is damaged or incomplete</source>
        <translation>Die PDF-Datei ist beschädigt oder unvollständig</translation>
    </message>
    <message>
        <source>The address could not be downloaded</source>
        <translation>Die Adresse konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>The document could not be saved</source>
        <translation>Das Dokument konnte nicht gesichert werden</translation>
    </message>
    <message>
        <source>The file could not be read</source>
        <translation>Die Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>The file could not be stored in the library</source>
        <translation>Die Datei konnte nicht in der Bibliothek gespeichert werden</translation>
    </message>
    <message>
        <source>UTI missing</source>
        <translation>Der Dateityp fehlt</translation>
    </message>
    <message>
        <source>Unsupported file type</source>
        <translation>Dateityp wird nicht unterstützt</translation>
    </message>
    <message>
        <source>already in the library; marked as a duplicate, its values left unchanged</source>
        <translation>schon in der Bibliothek; als Duplikat markiert, seine Werte unverändert</translation>
    </message>
    <message>
        <source>already in the library; skipped</source>
        <translation>schon in der Bibliothek; übersprungen</translation>
    </message>
    <message>
        <source>cli.badFormat</source>
        <translation>--format nimmt „json“ oder „plist“, nicht „%@“.</translation>
    </message>
    <message>
        <source>cli.otherLibrary</source>
        <translation>Papyrant läuft mit der Bibliothek „%@“ und beantwortet Befehle nur aus ihr: Lassen Sie --library weg, oder beenden Sie Papyrant und geben Sie den Befehl noch einmal.</translation>
    </message>
    <message>
        <source>in the bin; left there</source>
        <translation>im Papierkorb; dort gelassen</translation>
    </message>
    <message>
        <source>menu.confirmPaid</source>
        <translation>Als bezahlt bestätigen</translation>
    </message>
    <message>
        <source>updated</source>
        <translation>aktualisiert</translation>
    </message>
    <message>
        <source>source.new</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>source.error.empty_path</source>
        <translation>Kein Ordner gewählt</translation>
    </message>
    <message numerus="yes">
        <source>%n records were for documents already in the library.</source>
        <translation>
            <numerusform>%n Datensatz gehörte zu einem Dokument, das schon in der Bibliothek ist.</numerusform>
            <numerusform>%n Datensätze gehörten zu Dokumenten, die schon in der Bibliothek sind.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n receipts imported</source>
        <translation>
            <numerusform>%n Beleg importiert</numerusform>
            <numerusform>%n Belege importiert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries failed to import.</source>
        <translation>
            <numerusform>%n Eintrag konnte nicht importiert werden.</numerusform>
            <numerusform>%n Einträge konnten nicht importiert werden.</numerusform>
        </translation>
    </message>
    <message>
        <source>%@ %</source>
        <translation>%@ %</translation>
    </message>
    <message>
        <source>12 months</source>
        <translation>Letzte 12 Monate</translation>
    </message>
    <message>
        <source>1st quarter</source>
        <translation>1. Quartal</translation>
    </message>
    <message>
        <source>1st semester</source>
        <translation>1. Halbjahr</translation>
    </message>
    <message>
        <source>1st trimester</source>
        <translation>1. Tertial</translation>
    </message>
    <message>
        <source>2nd quarter</source>
        <translation>2. Quartal</translation>
    </message>
    <message>
        <source>2nd semester</source>
        <translation>2. Halbjahr</translation>
    </message>
    <message>
        <source>2nd trimester</source>
        <translation>2. Tertial</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>Letzte 30 Tage</translation>
    </message>
    <message>
        <source>3rd quarter</source>
        <translation>3. Quartal</translation>
    </message>
    <message>
        <source>3rd trimester</source>
        <translation>3. Tertial</translation>
    </message>
    <message>
        <source>4th quarter</source>
        <translation>4. Quartal</translation>
    </message>
    <message>
        <source>90 days</source>
        <translation>Letzte 90 Tage</translation>
    </message>
    <message>
        <source>A payment needs a gross amount above zero.</source>
        <translation>Eine Zahlung braucht einen Bruttobetrag über null.</translation>
    </message>
    <message>
        <source>A transfer needs a gross amount above zero.</source>
        <translation>Eine Überweisung braucht einen Bruttobetrag über null.</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Annehmen</translation>
    </message>
    <message>
        <source>Add selection to note</source>
        <translation>Auswahl zur Notiz hinzufügen</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>An error occured</source>
        <translation>Ein Fehler ist aufgetreten</translation>
    </message>
    <message>
        <source>Append PDF document…</source>
        <translation>PDF-Dokument anhängen…</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archivieren</translation>
    </message>
    <message>
        <source>Are there receipts to be filed?</source>
        <translation>Gibt es Belege abzulegen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete "%@"?</source>
        <translation>Möchten Sie „%@“ wirklich löschen?</translation>
    </message>
    <message>
        <source>Attach Library</source>
        <translation>Bibliothek anhängen</translation>
    </message>
    <message>
        <source>Attach Log Files</source>
        <translation>Protokolldateien anhängen</translation>
    </message>
    <message>
        <source>Attach Preferences</source>
        <translation>Einstellungen anhängen</translation>
    </message>
    <message>
        <source>Attach Selected Documents</source>
        <translation>Ausgewählte Dokumente anhängen</translation>
    </message>
    <message>
        <source>Automatically Resize</source>
        <translation>Automatisch skalieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Categories</source>
        <translation>Kategorien</translation>
    </message>
    <message>
        <source>Categories (Credit)</source>
        <translation>Kategorien (Einnahmen)</translation>
    </message>
    <message>
        <source>Categories (Debit)</source>
        <translation>Kategorien (Ausgaben)</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Choose a way of payment in the menu beside the IBAN.</source>
        <translation>Wählen Sie im Menü neben der IBAN eine Zahlungsart.</translation>
    </message>
    <message>
        <source>Click to set date '%1'</source>
        <translation>Klicken, um das Datum '%1' zu setzen</translation>
    </message>
    <message>
        <source>Click to set IBAN '%1'</source>
        <translation>Klicken, um die IBAN '%1' zu setzen</translation>
    </message>
    <message>
        <source>Click to set title '%1'</source>
        <translation>Klicken, um den Titel '%1' zu setzen</translation>
    </message>
    <message>
        <source>Click to set value '%1'</source>
        <translation>Klicken, um den Wert '%1' zu setzen</translation>
    </message>
    <message>
        <source>Combined</source>
        <translation>Zusammen</translation>
    </message>
    <message>
        <source>Confirm and Next</source>
        <translation>Bestätigen und weiter</translation>
    </message>
    <message>
        <source>Confirm and Paid</source>
        <translation>Bestätigen und bezahlt</translation>
    </message>
    <message>
        <source>Confirmed</source>
        <translation>Bestätigt</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <source>Contacts (Credit)</source>
        <translation>Kontakte (Einnahmen)</translation>
    </message>
    <message>
        <source>Contacts (Debit)</source>
        <translation>Kontakte (Ausgaben)</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>Credit</source>
        <translation>Einnahmen</translation>
    </message>
    <message>
        <source>Currently not available due to missing implementation related to sync</source>
        <translation>Eine Kopie zu sichern ist noch nicht möglich, weil Bibliotheken synchronisiert werden.</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Debit</source>
        <translation>Ausgaben</translation>
    </message>
    <message>
        <source>Debitor name and IBAN are required settings for SEPA support.</source>
        <translation>Name und IBAN des Auftraggebers sind für SEPA in den Einstellungen nötig.</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Disclaimer of Liability</source>
        <translation>Haftungsausschluss</translation>
    </message>
    <message>
        <source>Do Begin</source>
        <translation>Beginnen</translation>
    </message>
    <message>
        <source>Document Date</source>
        <translation>Belegdatum</translation>
    </message>
    <message>
        <source>Drop PDF files here to import them.</source>
        <translation>Legen Sie PDF-Dateien hier ab, um sie zu importieren.</translation>
    </message>
    <message>
        <source>Empty Trash</source>
        <translation>Papierkorb leeren</translation>
    </message>
    <message>
        <source>Features</source>
        <translation>Merkmale</translation>
    </message>
    <message>
        <source>Gross</source>
        <translation>Brutto</translation>
    </message>
    <message>
        <source>How to import documents</source>
        <translation>So importieren Sie Dokumente</translation>
    </message>
    <message>
        <source>IBAN is missing</source>
        <translation>IBAN fehlt</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Monate</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>Sonstige</translation>
    </message>
    <message>
        <source>Profit:</source>
        <translation>Gewinn:</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Subtotal</source>
        <translation>Netto</translation>
    </message>
    <message>
        <source>Tabrino Dashboard</source>
        <translation>Papyrant-Dashboard</translation>
    </message>
    <message>
        <source>Tabrino is trying its best to create reasonable values for the tax report. But it cannot be made responsible for the correctness and completeness of data! In any case you have to verify and complete the data personally again. For open questions please contact your accountant.</source>
        <translation>Papyrant bemüht sich, sinnvolle Werte für die Steuererklärung zu ermitteln, kann aber nicht für die Richtigkeit und Vollständigkeit der Daten verantwortlich gemacht werden. Prüfen und ergänzen Sie die Daten in jedem Fall selbst. Bei offenen Fragen wenden Sie sich an Ihre Steuerberatung.</translation>
    </message>
    <message>
        <source>Tabrino supports German VAT registration through the third party app Steuerklärung.app.

Open product homepage?</source>
        <translation>Papyrant übergibt Umsatzsteuer-Voranmeldungen an ein Steuerprogramm, das sie liest; es ist keines installiert.

Die Website des Programms öffnen?</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Gesamt</translation>
    </message>
    <message>
        <source>VAT-Tax</source>
        <translation>Umsatzsteuer-Voranmeldung</translation>
    </message>
    <message>
        <source>Years</source>
        <translation>Jahre</translation>
    </message>
    <message>
        <source>dashboard.export</source>
        <translation>Exportieren …</translation>
    </message>
    <message>
        <source>dashboard.net</source>
        <translation>Nettobeträge</translation>
    </message>
    <message>
        <source>dashboard.net.tooltip</source>
        <translation>Die Beträge ohne Steuer summieren</translation>
    </message>
    <message>
        <source>dashboard.print</source>
        <translation>Drucken …</translation>
    </message>
    <message>
        <source>dashboard.report</source>
        <translation>Bericht …</translation>
    </message>
    <message>
        <source>dashboard.tax</source>
        <translation>Umsatzsteuer-Voranmeldung …</translation>
    </message>
    <message>
        <source>dashboard.tax.tooltip</source>
        <translation>Eine Umsatzsteuer-Voranmeldung dieser Dokumente an ein Steuerprogramm übergeben</translation>
    </message>
    <message>
        <source>import.folderPanelTitle</source>
        <translation>Ordner importieren</translation>
    </message>
    <message>
        <source>import.menu.files</source>
        <translation>Dateien…</translation>
    </message>
    <message>
        <source>import.menu.folder</source>
        <translation>Ordner…</translation>
    </message>
    <message>
        <source>import.menu.help</source>
        <translation>So wird importiert</translation>
    </message>
    <message>
        <source>import.menu.tip</source>
        <translation>Dateien, einen Ordner oder eine Webseite importieren</translation>
    </message>
    <message>
        <source>import.menu.webAddress</source>
        <translation>Webadresse…</translation>
    </message>
    <message>
        <source>import.webAddressPrompt</source>
        <translation>Die Adresse einer Webseite oder PDF-Datei, die importiert werden soll:</translation>
    </message>
    <message>
        <source>import.webAddressTitle</source>
        <translation>Webadresse importieren</translation>
    </message>
    <message>
        <source>inout.credit</source>
        <translation>Einnahme</translation>
    </message>
    <message>
        <source>inout.debit</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>inout.document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Last 24h group</source>
        <translation>Letzte 24 Stunden</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Bibliothek</translation>
    </message>
    <message>
        <source>Net</source>
        <translation>Netto</translation>
    </message>
    <message>
        <source>New Category</source>
        <translation>Neue Kategorie</translation>
    </message>
    <message>
        <source>New Contact</source>
        <translation>Neuer Kontakt</translation>
    </message>
    <message>
        <source>New Tag</source>
        <translation>Neues Schlagwort</translation>
    </message>
    <message>
        <source>No Documents</source>
        <translation>Keine Dokumente</translation>
    </message>
    <message>
        <source>No payment</source>
        <translation>Keine Zahlung</translation>
    </message>
    <message>
        <source>No program took the payment.</source>
        <translation>Kein Programm hat die Zahlung übernommen.</translation>
    </message>
    <message>
        <source>No SEPA transfer</source>
        <translation>Keine SEPA-Überweisung</translation>
    </message>
    <message>
        <source>Not Confirmed</source>
        <translation>Nicht bestätigt</translation>
    </message>
    <message>
        <source>Not Paid</source>
        <translation>Nicht bezahlt</translation>
    </message>
    <message>
        <source>Not Paid/filter</source>
        <translation>Nicht bezahlt</translation>
    </message>
    <message>
        <source>Not Starred</source>
        <translation>Nicht markiert</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Open settings</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Bezahlt</translation>
    </message>
    <message>
        <source>Pay</source>
        <translation>Bezahlen</translation>
    </message>
    <message>
        <source>Payment</source>
        <translation>Zahlung</translation>
    </message>
    <message>
        <source>Payment codes carry euro amounts only.</source>
        <translation>Zahlungscodes tragen nur Beträge in Euro.</translation>
    </message>
    <message>
        <source>Payment Date</source>
        <translation>Zahlungsdatum</translation>
    </message>
    <message>
        <source>Payment with purpose</source>
        <translation>Zahlung mit Verwendungszweck</translation>
    </message>
    <message>
        <source>PDF Document</source>
        <translation>PDF-Dokument</translation>
    </message>
    <message>
        <source>PDF documents and images</source>
        <translation>PDF-Dokumente und Bilder</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Problem Report</source>
        <translation>Problembericht</translation>
    </message>
    <message>
        <source>QR Code</source>
        <translation>QR-Code</translation>
    </message>
    <message>
        <source>Recent Imports</source>
        <translation>Zuletzt importiert</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referenz</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Remove page</source>
        <translation>Seite entfernen</translation>
    </message>
    <message>
        <source>Remove PDF document</source>
        <translation>PDF-Dokument entfernen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Reset List</source>
        <translation>Liste zurücksetzen</translation>
    </message>
    <message>
        <source>Rotate page to the left</source>
        <translation>Seite nach links drehen</translation>
    </message>
    <message>
        <source>Rotate page to the right</source>
        <translation>Seite nach rechts drehen</translation>
    </message>
    <message>
        <source>Save SEPA transfer</source>
        <translation>SEPA-Überweisung sichern</translation>
    </message>
    <message>
        <source>Scan the code with your banking app.</source>
        <translation>Scannen Sie den Code mit Ihrer Banking-App.</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>SEPA</source>
        <translation>SEPA</translation>
    </message>
    <message>
        <source>sepa</source>
        <translation>sepa</translation>
    </message>
    <message>
        <source>SEPA QR Code</source>
        <translation>SEPA-QR-Code</translation>
    </message>
    <message>
        <source>SEPA Setup</source>
        <translation>SEPA einrichten</translation>
    </message>
    <message>
        <source>The payer's name and IBAN are missing in the library's settings (SEPA).</source>
        <translation>Name und IBAN des Zahlers fehlen in den Einstellungen der Bibliothek (SEPA).</translation>
    </message>
    <message>
        <source>The payer's name is missing in the library's settings (SEPA).</source>
        <translation>Der Name des Zahlers fehlt in den Einstellungen der Bibliothek (SEPA).</translation>
    </message>
    <message>
        <source>The payer's IBAN is missing in the library's settings (SEPA).</source>
        <translation>Die IBAN des Zahlers fehlt in den Einstellungen der Bibliothek (SEPA).</translation>
    </message>
    <message>
        <source>A payment needs a contact: choose the recipient as the contact.</source>
        <translation>Eine Zahlung braucht einen Kontakt: Wählen Sie den Empfänger als Kontakt.</translation>
    </message>
    <message>
        <source>Set Amount</source>
        <translation>Betrag setzen</translation>
    </message>
    <message>
        <source>Set Date</source>
        <translation>Datum setzen</translation>
    </message>
    <message>
        <source>Set IBAN</source>
        <translation>IBAN setzen</translation>
    </message>
    <message>
        <source>Set IBAN for Contact</source>
        <translation>IBAN für Kontakt setzen</translation>
    </message>
    <message>
        <source>Set Payment Date</source>
        <translation>Zahlungsdatum setzen</translation>
    </message>
    <message>
        <source>Set Reference</source>
        <translation>Referenz setzen</translation>
    </message>
    <message>
        <source>Set selection as contact</source>
        <translation>Auswahl als Kontakt setzen</translation>
    </message>
    <message>
        <source>Set selection as reference</source>
        <translation>Auswahl als Referenz setzen</translation>
    </message>
    <message>
        <source>Set selection as title</source>
        <translation>Auswahl als Titel setzen</translation>
    </message>
    <message>
        <source>Set Tax as %1%</source>
        <translation>Steuer als %1% setzen</translation>
    </message>
    <message>
        <source>Set Title</source>
        <translation>Titel setzen</translation>
    </message>
    <message>
        <source>Single Page</source>
        <translation>Einzelne Seite</translation>
    </message>
    <message>
        <source>Single Page Continuous</source>
        <translation>Einzelne Seite fortlaufend</translation>
    </message>
    <message>
        <source>Starred</source>
        <translation>Markiert</translation>
    </message>
    <message>
        <source>Support Request</source>
        <translation>Supportanfrage</translation>
    </message>
    <message>
        <source>Tabrino</source>
        <translation>Papyrant</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Schlagwort</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Schlagwörter</translation>
    </message>
    <message>
        <source>Tax</source>
        <translation>Steuer</translation>
    </message>
    <message>
        <source>The BIC is not valid.</source>
        <translation>Die BIC ist ungültig.</translation>
    </message>
    <message>
        <source>The debitor BIC in the settings is not a valid BIC.</source>
        <translation>Die BIC des Auftraggebers in den Einstellungen ist keine gültige BIC.</translation>
    </message>
    <message>
        <source>The debitor IBAN in the settings is not a valid IBAN.</source>
        <translation>Die IBAN des Auftraggebers in den Einstellungen ist keine gültige IBAN.</translation>
    </message>
    <message>
        <source>The gross amount cannot be paid with a payment code.</source>
        <translation>Der Bruttobetrag kann nicht mit einem Zahlungscode bezahlt werden.</translation>
    </message>
    <message>
        <source>The gross amount cannot be transferred with SEPA.</source>
        <translation>Der Bruttobetrag kann nicht per SEPA überwiesen werden.</translation>
    </message>
    <message>
        <source>The IBAN is missing.</source>
        <translation>Die IBAN fehlt.</translation>
    </message>
    <message>
        <source>The IBAN is not valid.</source>
        <translation>Die IBAN ist ungültig.</translation>
    </message>
    <message>
        <source>The IBAN is required to generate a SEPA XML transaction request.</source>
        <translation>Für einen SEPA-XML-Überweisungsauftrag wird die IBAN benötigt.</translation>
    </message>
    <message>
        <source>The IBAN of this document is not a valid IBAN.</source>
        <translation>Die IBAN dieses Dokuments ist keine gültige IBAN.</translation>
    </message>
    <message>
        <source>The payment code could not be drawn.</source>
        <translation>Der Zahlungscode konnte nicht gezeichnet werden.</translation>
    </message>
    <message>
        <source>The payment does not fit into a payment code.</source>
        <translation>Die Zahlung passt nicht in einen Zahlungscode.</translation>
    </message>
    <message>
        <source>The recipient's name is missing.</source>
        <translation>Der Name des Empfängers fehlt.</translation>
    </message>
    <message>
        <source>The SEPA transfer was not saved</source>
        <translation>Die SEPA-Überweisung wurde nicht gesichert</translation>
    </message>
    <message>
        <source>The transfer template is missing.</source>
        <translation>Die Vorlage der Überweisung fehlt.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Total Tax</source>
        <translation>Steuer gesamt</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
    <message>
        <source>Two Pages</source>
        <translation>Zwei Seiten</translation>
    </message>
    <message>
        <source>Two Pages Continuous</source>
        <translation>Zwei Seiten fortlaufend</translation>
    </message>
    <message>
        <source>Unarchive</source>
        <translation>Nicht mehr archivieren</translation>
    </message>
    <message>
        <source>Unconfirmed</source>
        <translation>Unbestätigt</translation>
    </message>
    <message>
        <source>Unique ID</source>
        <translation>Eindeutige ID</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Ohne Titel</translation>
    </message>
    <message>
        <source>XML files</source>
        <translation>XML-Dateien</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Gestern</translation>
    </message>
    <message>
        <source>cli.confirmed</source>
        <translation>Nur bestätigte Dokumente ausgeben.</translation>
    </message>
    <message>
        <source>cli.dateType</source>
        <translation>Das Datum, das --from und --to vergleichen: date (Vorgabe), datePayment, dateAdded oder ein anderes Datumsattribut.</translation>
    </message>
    <message>
        <source>cli.description</source>
        <translation>Verwaltet Rechnungen und andere Buchhaltungsbelege in Bibliotheken.</translation>
    </message>
    <message>
        <source>cli.export</source>
        <translation>Gibt die Datensätze einer Entität (erstes Argument, sonst DocumentSchema) der geöffneten Bibliothek aus.</translation>
    </message>
    <message>
        <source>cli.file</source>
        <translation>Schreibt die Ausgabe zusätzlich nach &lt;path&gt;.</translation>
    </message>
    <message>
        <source>cli.format</source>
        <translation>„json“ (Vorgabe) oder „plist“ für eine XML-Property-List.</translation>
    </message>
    <message>
        <source>cli.from</source>
        <translation>Das früheste Datum, einschließlich (ISO 8601).</translation>
    </message>
    <message>
        <source>cli.import</source>
        <translation>Importiert &lt;payload&gt; in die geöffnete Bibliothek (siehe --type).</translation>
    </message>
    <message>
        <source>cli.items</source>
        <translation>Zu öffnende Bibliotheken, zu importierende Dateien und URLs.</translation>
    </message>
    <message>
        <source>cli.library</source>
        <translation>Öffnet die Bibliothek unter &lt;path&gt;.</translation>
    </message>
    <message>
        <source>cli.mark</source>
        <translation>Nur markierte Dokumente ausgeben.</translation>
    </message>
    <message>
        <source>cli.noDisplay</source>
        <translation>Papyrant braucht für seine Fenster einen Bildschirm, und keiner ist angegeben (DISPLAY oder WAYLAND_DISPLAY). Die Befehle --import und --export gehen auch ohne.</translation>
    </message>
    <message>
        <source>cli.noLibrary</source>
        <translation>Es gibt keine Bibliothek, aus der geantwortet werden kann: Geben Sie eine mit --library PFAD an, oder legen Sie in Papyrant zuerst eine an oder öffnen Sie eine.</translation>
    </message>
    <message>
        <source>cli.oneCommand</source>
        <translation>Bitte entweder --import oder --export angeben, nicht beides.</translation>
    </message>
    <message>
        <source>cli.paid</source>
        <translation>Nur bezahlte Dokumente ausgeben.</translation>
    </message>
    <message>
        <source>cli.to</source>
        <translation>Das späteste Datum, einschließlich (ISO 8601).</translation>
    </message>
    <message>
        <source>cli.type</source>
        <translation>Die Art der Import-Daten: url, path, json, mail oder html.</translation>
    </message>
    <message>
        <source>documenttype.default</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>filter.credit</source>
        <translation>Einnahmen</translation>
    </message>
    <message>
        <source>filter.debit</source>
        <translation>Ausgaben</translation>
    </message>
    <message>
        <source>filter.documents</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>fle.create</source>
        <translation>Neue Bibliothek anlegen…</translation>
    </message>
    <message>
        <source>fle.explanation</source>
        <translation>Papyrant bewahrt Ihre Rechnungen und Belege in einer Bibliothek auf. Legen Sie eine neue Bibliothek an oder öffnen Sie eine vorhandene.</translation>
    </message>
    <message>
        <source>fle.open</source>
        <translation>Bibliothek öffnen…</translation>
    </message>
    <message>
        <source>fle.recent</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>fle.title</source>
        <translation>Willkommen bei Papyrant</translation>
    </message>
    <message>
        <source>fle.welcome</source>
        <translation>Willkommen bei Papyrant</translation>
    </message>
    <message>
        <source>https://papyrant.app/help?ref=papyrant</source>
        <translation>https://papyrant.app/de/hilfe?ref=papyrant</translation>
    </message>
    <message>
        <source>import.filterAll</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>import.grandTotalPanel</source>
        <translation>Von GrandTotal exportierte Rechnungen</translation>
    </message>
    <message>
        <source>import.filterGrandTotal</source>
        <translation>GrandTotal-Rechnungen</translation>
    </message>
    <message>
        <source>Cannot read the file exported by GrandTotal.</source>
        <translation>Die von GrandTotal exportierte Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Did not receive data from GrandTotal</source>
        <translation>Keine Daten von GrandTotal erhalten</translation>
    </message>
    <message>
        <source>import.packageUrlsPastLimit</source>
        <translation>Das Importpaket nennt %1 Webadressen; nur die ersten %2 werden importiert.</translation>
    </message>
    <message>
        <source>The file holds no invoices exported by GrandTotal.</source>
        <translation>Die Datei enthält keine von GrandTotal exportierten Rechnungen.</translation>
    </message>
    <message>
        <source>import.filterDocuments</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>import.stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>journal.halves</source>
        <translation>Halbjahre</translation>
    </message>
    <message>
        <source>journal.months</source>
        <translation>Monate</translation>
    </message>
    <message>
        <source>journal.quarters</source>
        <translation>Quartale</translation>
    </message>
    <message>
        <source>journal.thirds</source>
        <translation>Jahresdrittel</translation>
    </message>
    <message>
        <source>journal.weeks</source>
        <translation>Kalenderwochen</translation>
    </message>
    <message>
        <source>l.closeButImport</source>
        <translation>Die Bibliothek kann nicht geschlossen werden, solange Dokumente importiert werden.</translation>
    </message>
    <message>
        <source>l.documentCount</source>
        <translation>Dokumente: %@</translation>
    </message>
    <message>
        <source>l.documents</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>l.loading</source>
        <translation>Die Bibliothek wird geladen…</translation>
    </message>
    <message>
        <source>l.untitled</source>
        <translation>Ohne Titel</translation>
    </message>
    <message>
        <source>link.importQuestion</source>
        <translation>Ein Link möchte ein PDF (%@) in Ihre Bibliothek importieren. Importieren?</translation>
    </message>
    <message>
        <source>link.importTitle</source>
        <translation>Import aus einem Link</translation>
    </message>
    <message>
        <source>list.confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>list.confirmAndPaid</source>
        <translation>Als bezahlt bestätigen</translation>
    </message>
    <message>
        <source>list.credit</source>
        <translation>Einnahme</translation>
    </message>
    <message>
        <source>list.debit</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>list.deletePermanently</source>
        <translation>Endgültig löschen…</translation>
    </message>
    <message>
        <source>list.document</source>
        <translation>Dokument ohne Zahlung</translation>
    </message>
    <message>
        <source>list.duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>list.flag</source>
        <translation>Markieren</translation>
    </message>
    <message>
        <source>list.newEntry</source>
        <translation>Neues Dokument</translation>
    </message>
    <message>
        <source>list.openFile</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>list.openOriginal</source>
        <translation>Originaldatei öffnen</translation>
    </message>
    <message>
        <source>list.openSourceFiles</source>
        <translation>Quelldatei öffnen</translation>
    </message>
    <message>
        <source>list.openSourceURL</source>
        <translation>Quelladresse öffnen</translation>
    </message>
    <message>
        <source>list.paid</source>
        <translation>Als bezahlt markieren</translation>
    </message>
    <message>
        <source>list.paidToday</source>
        <translation>Heute bezahlt</translation>
    </message>
    <message>
        <source>list.restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>list.showSourceFiles</source>
        <translation>Quelldatei im Ordner zeigen</translation>
    </message>
    <message>
        <source>list.trash</source>
        <translation>In den Papierkorb legen</translation>
    </message>
    <message>
        <source>list.unconfirm</source>
        <translation>Bestätigung aufheben</translation>
    </message>
    <message>
        <source>menu.bugReport</source>
        <translation>Fehler melden</translation>
    </message>
    <message>
        <source>menu.checkBetaUpdates</source>
        <translation>Nach Beta-Updates suchen…</translation>
    </message>
    <message>
        <source>menu.checkUpdates</source>
        <translation>Nach Updates suchen…</translation>
    </message>
    <message>
        <source>menu.close</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>menu.confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>menu.debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>menu.emptyTrash</source>
        <translation>Papierkorb endgültig löschen…</translation>
    </message>
    <message>
        <source>menu.featureRequest</source>
        <translation>Funktion vorschlagen</translation>
    </message>
    <message>
        <source>menu.file</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>menu.edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>menu.view</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Widerrufen</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>as List</source>
        <translation>als Liste</translation>
    </message>
    <message>
        <source>as Table</source>
        <translation>als Tabelle</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Fit Width</source>
        <translation>An Breite anpassen</translation>
    </message>
    <message>
        <source>menu.find</source>
        <translation>Suchen…</translation>
    </message>
    <message>
        <source>menu.findClipboard</source>
        <translation>Text der Zwischenablage suchen</translation>
    </message>
    <message>
        <source>menu.follow</source>
        <translation>Papyrant folgen</translation>
    </message>
    <message>
        <source>menu.help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>menu.helpPages</source>
        <translation>Papyrant-Hilfe</translation>
    </message>
    <message>
        <source>menu.import</source>
        <translation>Dateien importieren…</translation>
    </message>
    <message>
        <source>menu.importFromGrandTotal</source>
        <translation>Aus GrandTotal importieren…</translation>
    </message>
    <message>
        <source>menu.importHelp</source>
        <translation>Hilfe zum Import</translation>
    </message>
    <message>
        <source>menu.journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>menu.library</source>
        <translation>&amp;Bibliothek</translation>
    </message>
    <message>
        <source>menu.newEntry</source>
        <translation>Neuer Eintrag</translation>
    </message>
    <message>
        <source>menu.newLibrary</source>
        <translation>Neue Bibliothek…</translation>
    </message>
    <message>
        <source>menu.newsletter</source>
        <translation>Newsletter</translation>
    </message>
    <message>
        <source>menu.newSampleLibrary</source>
        <translation>Neue Beispielbibliothek…</translation>
    </message>
    <message>
        <source>menu.openLibrary</source>
        <translation>Bibliothek öffnen…</translation>
    </message>
    <message>
        <source>menu.openLog</source>
        <translation>Protokolldatei zeigen</translation>
    </message>
    <message>
        <source>menu.quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>menu.saveCopy</source>
        <translation>Kopie sichern…</translation>
    </message>
    <message>
        <source>menu.searchHelp</source>
        <translation>Hilfe zur Suche</translation>
    </message>
    <message>
        <source>menu.supportForm</source>
        <translation>Support kontaktieren…</translation>
    </message>
    <message>
        <source>menu.sync</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
    <message>
        <source>menu.testCrash</source>
        <translation>Testabsturz</translation>
    </message>
    <message>
        <source>menu.testError</source>
        <translation>Testfehler</translation>
    </message>
    <message>
        <source>menu.videos</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>new.chooseFolder</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>new.create</source>
        <translation>Anlegen</translation>
    </message>
    <message>
        <source>new.createFailed</source>
        <translation>Die Bibliothek konnte nicht angelegt werden: %@</translation>
    </message>
    <message>
        <source>new.defaultName</source>
        <translation>Meine Bibliothek</translation>
    </message>
    <message>
        <source>new.dialogExtensionTitle</source>
        <translation>Währung und Steuersätze der neuen Bibliothek</translation>
    </message>
    <message>
        <source>new.nameLabel</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>new.panelTitle</source>
        <translation>Neue Bibliothek</translation>
    </message>
    <message>
        <source>new.replaceQuestion</source>
        <translation>„%@“ existiert bereits. In den Papierkorb legen und die neue Bibliothek an seiner Stelle anlegen?</translation>
    </message>
    <message>
        <source>new.whereLabel</source>
        <translation>Ort:</translation>
    </message>
    <message>
        <source>no-category</source>
        <translation>Ohne Kategorie</translation>
    </message>
    <message>
        <source>no-date</source>
        <translation>Ohne Datum</translation>
    </message>
    <message>
        <source>no-provider</source>
        <translation>Ohne Kontakt</translation>
    </message>
    <message>
        <source>no-tags</source>
        <translation>Ohne Schlagwort</translation>
    </message>
    <message>
        <source>o.journalWeek</source>
        <translation>KW %@</translation>
    </message>
    <message>
        <source>open.errorTitle</source>
        <translation>Die Bibliothek konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>open.failed</source>
        <translation>„%@“ konnte nicht geöffnet werden: Es ist keine Papyrant-Bibliothek, oder sie ist beschädigt.</translation>
    </message>
    <message>
        <source>open.notALibrary</source>
        <translation>Dieser Ordner ist keine Papyrant-Bibliothek. Bibliotheken sind Ordner, deren Name auf „.papyrant“ endet.</translation>
    </message>
    <message>
        <source>open.panelTitle</source>
        <translation>Bibliothek öffnen</translation>
    </message>
    <message>
        <source>panel.choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>panel.fileName</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>panel.fileType</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>panel.lookIn</source>
        <translation>Suchen in:</translation>
    </message>
    <message>
        <source>panel.open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>panel.save</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>s.currencyLabel</source>
        <translation>Währung</translation>
    </message>
    <message>
        <source>s.taxRatesAdd</source>
        <translation>Steuersatz hinzufügen</translation>
    </message>
    <message>
        <source>s.taxRatesLabel</source>
        <translation>Steuersätze</translation>
    </message>
    <message>
        <source>s.taxRatesPlaceholder</source>
        <translation>Satz hinzufügen</translation>
    </message>
    <message>
        <source>s.taxRatesRemove</source>
        <translation>Steuersatz entfernen</translation>
    </message>
    <message>
        <source>share.button.tip</source>
        <translation>Die ausgewählten Dokumente teilen</translation>
    </message>
    <message>
        <source>short-Apr</source>
        <translation>Apr</translation>
    </message>
    <message>
        <source>short-Aug</source>
        <translation>Aug</translation>
    </message>
    <message>
        <source>short-Dec</source>
        <translation>Dez</translation>
    </message>
    <message>
        <source>short-Feb</source>
        <translation>Feb</translation>
    </message>
    <message>
        <source>short-Jan</source>
        <translation>Jan</translation>
    </message>
    <message>
        <source>short-Jul</source>
        <translation>Jul</translation>
    </message>
    <message>
        <source>short-Jun</source>
        <translation>Jun</translation>
    </message>
    <message>
        <source>short-Mar</source>
        <translation>Mär</translation>
    </message>
    <message>
        <source>short-May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>short-Nov</source>
        <translation>Nov</translation>
    </message>
    <message>
        <source>short-Oct</source>
        <translation>Okt</translation>
    </message>
    <message>
        <source>short-Sep</source>
        <translation>Sep</translation>
    </message>
    <message>
        <source>support.attach</source>
        <translation>Anhängen</translation>
    </message>
    <message>
        <source>support.attachments</source>
        <translation>Anhänge:</translation>
    </message>
    <message>
        <source>support.buttonOk</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>support.buttonOkWithComment</source>
        <translation>Mit Kommentar senden…</translation>
    </message>
    <message>
        <source>support.buttonOkWithCommentBeta</source>
        <translation>Mit Kommentar senden…</translation>
    </message>
    <message>
        <source>support.feedback</source>
        <translation>Danke! Ihre Nachricht wurde gesendet.</translation>
    </message>
    <message>
        <source>support.feedbackError</source>
        <translation>Bitte beschreiben Sie, was Sie getan haben, als das Problem auftrat:

</translation>
    </message>
    <message>
        <source>support.feedbackSupportUrl</source>
        <translation>Ihre Antwort:

</translation>
    </message>
    <message>
        <source>support.formTitle</source>
        <translation>Support kontaktieren</translation>
    </message>
    <message>
        <source>support.infoBetaError</source>
        <translation>Diese Testversion kann einen Bericht über diesen Fehler senden, damit er behoben wird.

</translation>
    </message>
    <message>
        <source>support.infoError</source>
        <translation>Papyrant kann einen Bericht über diesen Fehler senden, damit er behoben wird. Sonst verlässt nichts Ihren Computer.

</translation>
    </message>
    <message>
        <source>support.message</source>
        <translation>Nachricht:</translation>
    </message>
    <message>
        <source>support.saveBundle</source>
        <translation>Supportpaket sichern…</translation>
    </message>
    <message>
        <source>support.saveFailed</source>
        <translation>Das Supportpaket konnte nicht gesichert werden:</translation>
    </message>
    <message>
        <source>support.send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>support.sendFailed</source>
        <translation>Die Nachricht konnte nicht gesendet werden:</translation>
    </message>
    <message>
        <source>support.subject</source>
        <translation>Betreff:</translation>
    </message>
    <message>
        <source>support.titleError</source>
        <translation>Ein Fehler ist aufgetreten</translation>
    </message>
    <message>
        <source>trash.alertMessage</source>
        <translation>Sie werden auf allen Computern aus dieser Bibliothek entfernt. Das lässt sich nicht widerrufen.</translation>
    </message>
    <message>
        <source>trash.alertMessage.count</source>
        <translation>%@ Dokumente werden auf allen Computern aus dieser Bibliothek entfernt. Das lässt sich nicht widerrufen.</translation>
    </message>
    <message>
        <source>trash.alertTitle</source>
        <translation>Dokumente im Papierkorb endgültig löschen?</translation>
    </message>
    <message>
        <source>tree.hideArchived</source>
        <translation>Archivierte ausblenden</translation>
    </message>
    <message>
        <source>tree.hideArchived.tip</source>
        <translation>Blendet archivierte Kontakte, Kategorien und Schlagwörter aus</translation>
    </message>
    <message>
        <source>tree.nofile</source>
        <translation>Ohne Datei</translation>
    </message>
    <message>
        <source>update.fromFolder</source>
        <translation>Gestartet aus %1, einer Kopie, die keine Paketverwaltung installiert hat: Eine neuere Version kommt mit einem neueren Build dieser Kopie.</translation>
    </message>
    <message>
        <source>update.fromPackage</source>
        <translation>Installiert über die Paketverwaltung Ihres Systems (Paket „%1“): Neuere Versionen kommen mit den Software-Aktualisierungen des Systems.</translation>
    </message>
    <message>
        <source>update.title</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>update.version</source>
        <translation>%1 %2 (Build %3)</translation>
    </message>
    <message numerus="yes">
        <source>%n of the documents you are adding are already in this library.</source>
        <translation>
            <numerusform>%n der Dokumente, die Sie hinzufügen, ist schon in dieser Bibliothek.</numerusform>
            <numerusform>%n der Dokumente, die Sie hinzufügen, sind schon in dieser Bibliothek.</numerusform>
        </translation>
    </message>
    <message>
        <source>%d</source>
        <translation>%d</translation>
    </message>
    <message>
        <source>Add Tracker</source>
        <translation>Überwachung hinzufügen</translation>
    </message>
    <message>
        <source>Add tracked folder</source>
        <translation>Überwachten Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Are you sure you want to delete &quot;%1&quot;?</source>
        <translation>Möchten Sie „%1“ wirklich löschen?</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>IBAN</source>
        <translation>IBAN</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Never ask again</source>
        <translation>Nicht mehr fragen</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Replace them with the added records, or keep the documents as they are?</source>
        <translation>Sollen sie durch die hinzugefügten Einträge ersetzt werden, oder sollen die Dokumente bleiben, wie sie sind?</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>The change could not be saved.</source>
        <translation>Die Änderung konnte nicht gesichert werden.</translation>
    </message>
    <message>
        <source>Would you like to automatically import receipts that are added to this folder?

%@</source>
        <translation>Möchten Sie Belege, die diesem Ordner hinzugefügt werden, automatisch importieren?

%@</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>ISO: %@</source>
        <translation>ISO: %@</translation>
    </message>
    <message>
        <source>Localized: %@</source>
        <translation>Landesüblich: %@</translation>
    </message>
    <message>
        <source>Year: %@</source>
        <translation>Jahr: %@</translation>
    </message>
    <message>
        <source>Month: %@</source>
        <translation>Monat: %@</translation>
    </message>
    <message>
        <source>Day: %@</source>
        <translation>Tag: %@</translation>
    </message>
    <message>
        <source>Week: %@</source>
        <translation>Woche: %@</translation>
    </message>
    <message>
        <source>Weekday: %@</source>
        <translation>Wochentag: %@</translation>
    </message>
    <message>
        <source>Quarter: %@</source>
        <translation>Quartal: %@</translation>
    </message>
    <message>
        <source>Default: %@</source>
        <translation>Standard: %@</translation>
    </message>
    <message>
        <source>Name: %@</source>
        <translation>Name: %@</translation>
    </message>
    <message>
        <source>Symbol: %@</source>
        <translation>Symbol: %@</translation>
    </message>
    <message>
        <source>Long: %@</source>
        <translation>Lang: %@</translation>
    </message>
    <message>
        <source>Short: %@</source>
        <translation>Kurz: %@</translation>
    </message>
    <message>
        <source>Export File Name</source>
        <translation>Exportdateiname</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Währung</translation>
    </message>
    <message>
        <source>Tax in %@</source>
        <translation>Steuer in %@</translation>
    </message>
    <message>
        <source>Net in %@</source>
        <translation>Netto in %@</translation>
    </message>
    <message>
        <source>Amount in %@</source>
        <translation>Betrag in %@</translation>
    </message>
    <message>
        <source>Exchange Rate</source>
        <translation>Wechselkurs</translation>
    </message>
    <message>
        <source>Exchange Rate Date</source>
        <translation>Datum des Wechselkurses</translation>
    </message>
    <message>
        <source>Credit &amp; Debit</source>
        <translation>Einnahme &amp; Ausgabe</translation>
    </message>
    <message>
        <source>Tax %@%%</source>
        <translation>Steuer %@%%</translation>
    </message>
    <message>
        <source>export.doctype.credit</source>
        <translation>Einnahme</translation>
    </message>
    <message>
        <source>export.doctype.debit</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>export.doctype.document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>Unassigned</source>
        <translation>Nicht zugeordnet</translation>
    </message>
    <message>
        <source>Formats</source>
        <translation>Formate</translation>
    </message>
    <message>
        <source>CSV table</source>
        <translation>CSV-Tabelle</translation>
    </message>
    <message>
        <source>Spreadsheet (Excel)</source>
        <translation>Tabelle (Excel)</translation>
    </message>
    <message>
        <source>One sheet</source>
        <translation>Ein Blatt</translation>
    </message>
    <message>
        <source>One sheet per category</source>
        <translation>Ein Blatt je Kategorie</translation>
    </message>
    <message>
        <source>One sheet per contact</source>
        <translation>Ein Blatt je Kontakt</translation>
    </message>
    <message>
        <source>JSON file</source>
        <translation>JSON-Datei</translation>
    </message>
    <message>
        <source>PDF documents</source>
        <translation>PDF-Dokumente</translation>
    </message>
    <message>
        <source>One file per document</source>
        <translation>Eine Datei je Dokument</translation>
    </message>
    <message>
        <source>All in one file</source>
        <translation>Alle in einer Datei</translation>
    </message>
    <message>
        <source>Formatted with frame and corner texts</source>
        <translation>Formatiert mit Rahmen und Ecktexten</translation>
    </message>
    <message>
        <source>Even page counts for two-sided printing</source>
        <translation>Gerade Seitenzahl für beidseitigen Druck</translation>
    </message>
    <message>
        <source>Original files</source>
        <translation>Originaldateien</translation>
    </message>
    <message>
        <source>DATEV archive</source>
        <translation>DATEV-Archiv</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Expenses as negative amounts</source>
        <translation>Ausgaben als negative Beträge</translation>
    </message>
    <message>
        <source>Save as ZIP archive</source>
        <translation>Als ZIP-Archiv sichern</translation>
    </message>
    <message>
        <source>Columns of the tables</source>
        <translation>Spalten der Tabellen</translation>
    </message>
    <message>
        <source>Drag a column to move it; double-click its name to rename it.</source>
        <translation>Ziehen Sie eine Spalte, um sie zu verschieben; ein Doppelklick auf den Namen benennt sie um.</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>One document is exported.</source>
        <translation>Ein Dokument wird exportiert.</translation>
    </message>
    <message>
        <source>%@ documents are exported.</source>
        <translation>%@ Dokumente werden exportiert.</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>Spalte</translation>
    </message>
    <message>
        <source>Double-click to rename, drag to move</source>
        <translation>Doppelklick zum Umbenennen, Ziehen zum Verschieben</translation>
    </message>
    <message>
        <source>Papyrant Export</source>
        <translation>Papyrant-Export</translation>
    </message>
    <message>
        <source>ZIP archives</source>
        <translation>ZIP-Archive</translation>
    </message>
    <message>
        <source>Exporting one document…</source>
        <translation>Ein Dokument wird exportiert…</translation>
    </message>
    <message>
        <source>Exporting %@ documents…</source>
        <translation>%@ Dokumente werden exportiert…</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
    <message>
        <source>Folder creation did fail. Aborting.</source>
        <translation>Der Ordner konnte nicht angelegt werden. Der Export wird abgebrochen.</translation>
    </message>
    <message>
        <source>Sorry, something went wrong creating the ZIP file</source>
        <translation>Leider ist beim Erstellen der ZIP-Datei etwas schiefgegangen</translation>
    </message>
    <message>
        <source>The export could not be saved at %@.</source>
        <translation>Der Export konnte nicht unter %@ gesichert werden.</translation>
    </message>
    <message>
        <source>%@ documents were exported without their PDF:</source>
        <translation>%@ Dokumente wurden ohne ihr PDF exportiert:</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>list.export</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>list.printFormatted</source>
        <translation>Dokumente formatiert drucken…</translation>
    </message>
    <message>
        <source>menu.export</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>menu.exportLibrary</source>
        <translation>Bibliothek exportieren…</translation>
    </message>
    <message>
        <source>menu.printFormatted</source>
        <translation>Dokumente formatiert drucken…</translation>
    </message>
    <message>
        <source>The documents could not be read.</source>
        <translation>Die Dokumente konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The PDF of the documents could not be made.</source>
        <translation>Das PDF der Dokumente konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>BIC</source>
        <translation>BIC</translation>
    </message>
    <message>
        <source>Banking</source>
        <translation>Bankverbindung</translation>
    </message>
    <message>
        <source>Current Date</source>
        <translation>Heutiges Datum</translation>
    </message>
    <message>
        <source>Log Filer</source>
        <translation>Protokollfilter</translation>
    </message>
    <message>
        <source>Log lines containing any of these strings will be filtered out</source>
        <translation>Protokollzeilen, die einen dieser Texte enthalten, werden nicht geschrieben.</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>No 'file change' trigger</source>
        <translation>Kein Abgleich bei geänderten Dateien</translation>
    </message>
    <message>
        <source>No 'window active' trigger</source>
        <translation>Kein Abgleich beim Aktivieren eines Fensters</translation>
    </message>
    <message>
        <source>No sync timer</source>
        <translation>Kein regelmäßiger Abgleich</translation>
    </message>
    <message>
        <source>Quarter</source>
        <translation>Quartal</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Semester</source>
        <translation>Halbjahr</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Abgleich</translation>
    </message>
    <message>
        <source>Templates</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>Trimester</source>
        <translation>Tertial</translation>
    </message>
    <message>
        <source>g.general</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>g.ocr</source>
        <translation>Texterkennung</translation>
    </message>
    <message>
        <source>g.ocr.bestRecognition</source>
        <translation>Genaue Erkennung (langsamer)</translation>
    </message>
    <message>
        <source>g.ocr.guessLanguage</source>
        <translation>Sprache automatisch erkennen</translation>
    </message>
    <message>
        <source>g.ocr.languageCorrection</source>
        <translation>Wörter mit dem Wörterbuch der Sprache korrigieren</translation>
    </message>
    <message>
        <source>g.ocr.sectionLanguage</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>g.ocr.sectionOptions</source>
        <translation>Optionen:</translation>
    </message>
    <message>
        <source>g.reminder</source>
        <translation>Ablage-Erinnerungen</translation>
    </message>
    <message>
        <source>g.reminder.begin</source>
        <translation>Anfang</translation>
    </message>
    <message>
        <source>g.reminder.description</source>
        <translation>Eine Mitteilung erinnert an das Ablegen der Belege. Änderungen gelten ab dem nächsten Start.</translation>
    </message>
    <message>
        <source>g.reminder.end</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>g.reminder.month</source>
        <translation>Monats</translation>
    </message>
    <message>
        <source>g.reminder.of</source>
        <translation>jedes</translation>
    </message>
    <message>
        <source>g.reminder.quarter</source>
        <translation>Quartals</translation>
    </message>
    <message>
        <source>g.reminder.week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>g.settingsTitle</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>g.updates</source>
        <translation>Aktualisierungen:</translation>
    </message>
    <message>
        <source>g.updates.beta</source>
        <translation>Auch Beta-Versionen</translation>
    </message>
    <message>
        <source>g.updates.check</source>
        <translation>Nach Aktualisierungen suchen…</translation>
    </message>
    <message>
        <source>g.updates.description</source>
        <translation>Neue Versionen kommen über die Paketverwaltung.</translation>
    </message>
    <message>
        <source>g.updates.website</source>
        <translation>Hilfe auf der Website</translation>
    </message>
    <message>
        <source>menu.librarySettings</source>
        <translation>Bibliothekseinstellungen</translation>
    </message>
    <message>
        <source>menu.preferences</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>s.banking</source>
        <translation>Zahlungskonto</translation>
    </message>
    <message>
        <source>s.banking.description</source>
        <translation>Das Konto, von dem Sie zahlen. Überweisungen werden mit Inhaber, IBAN und BIC dieses Kontos erstellt.</translation>
    </message>
    <message>
        <source>s.banking.name</source>
        <translation>Kontoinhaber</translation>
    </message>
    <message>
        <source>s.debug</source>
        <translation>Fehlersuche</translation>
    </message>
    <message>
        <source>s.featureDateFormatDMYOption</source>
        <translation>Tag vor Monat (31.12.)</translation>
    </message>
    <message>
        <source>s.featureDateFormatMDYLabel</source>
        <translation>Datumsangaben</translation>
    </message>
    <message>
        <source>s.featureDateFormatMDYOption</source>
        <translation>Monat vor Tag (12/31)</translation>
    </message>
    <message>
        <source>s.featurePagesLabel</source>
        <translation>Gelesene Seiten</translation>
    </message>
    <message>
        <source>s.featureSection</source>
        <translation>Erkennung</translation>
    </message>
    <message>
        <source>s.financialYearDay</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>s.financialYearLabel</source>
        <translation>Geschäftsjahr beginnt</translation>
    </message>
    <message>
        <source>s.financialYearMonth</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>s.general</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>s.journalLabel</source>
        <translation>Journalzeitraum</translation>
    </message>
    <message>
        <source>s.journalPerWeek</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>s.library.title</source>
        <translation>Bibliothekseinstellungen</translation>
    </message>
    <message>
        <source>s.observedFolders</source>
        <translation>Überwachte Ordner auf diesem Computer</translation>
    </message>
    <message>
        <source>s.observedFoldersAdd</source>
        <translation>Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>s.observedFoldersHelp</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>s.observedFoldersHelpURL</source>
        <translation>https://papyrant.quenby.de/help?ref=papyrant#observed-folders</translation>
    </message>
    <message>
        <source>s.observedFoldersInfo</source>
        <translation>Dateien, die in diesen Ordnern erscheinen, werden in die Bibliothek importiert. Jeder Computer hat seine eigenen Ordner.</translation>
    </message>
    <message>
        <source>s.observedFoldersRemove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>s.paymentDateSignificant</source>
        <translation>Das Zahlungsdatum bestimmt den Zeitraum</translation>
    </message>
    <message>
        <source>s.props</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>s.referenceCountInvalid</source>
        <translation>Bitte eine ganze Zahl eingeben, etwa 42.</translation>
    </message>
    <message>
        <source>s.referenceCountLabel</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>s.referenceSection</source>
        <translation>Belegnummern</translation>
    </message>
    <message>
        <source>s.taxRatesInvalid</source>
        <translation>Bitte einen Satz über 0 und bis 100 eingeben, etwa 19 oder 7,5.</translation>
    </message>
    <message>
        <source>s.templateBankReason</source>
        <translation>Verwendungszweck</translation>
    </message>
    <message>
        <source>s.templateExport</source>
        <translation>Dateiname beim Export</translation>
    </message>
    <message>
        <source>s.templatePDFBottomLeft</source>
        <translation>PDF unten links</translation>
    </message>
    <message>
        <source>s.templatePDFBottomRight</source>
        <translation>PDF unten rechts</translation>
    </message>
    <message>
        <source>s.templatePDFTopLeft</source>
        <translation>PDF oben links</translation>
    </message>
    <message>
        <source>s.templatePDFTopRight</source>
        <translation>PDF oben rechts</translation>
    </message>
    <message>
        <source>s.templateReference</source>
        <translation>Vorlage</translation>
    </message>
    <message>
        <source>s.templateReset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>s.templateResetTip</source>
        <translation>Die Vorlage einer neuen Bibliothek wiederherstellen</translation>
    </message>
    <message>
        <source>s.templateTokens</source>
        <translation>Felder</translation>
    </message>
    <message>
        <source>export.sum.withoutRate</source>
        <translation>Belege ohne Wechselkurs, nicht in den Summen: %@</translation>
    </message>
    <message>
        <source>report.columnsNotShown</source>
        <translation>Spalten ohne Platz auf der Seite, nicht gezeigt: %@</translation>
    </message>
    <message>
        <source>dashboard.withoutRate</source>
        <translation>Nicht in den Summen (kein Wechselkurs): %@</translation>
    </message>
    <message>
        <source>report.page</source>
        <translation>Seite %@</translation>
    </message>
    <message>
        <source>print.busy</source>
        <translation>Die Seiten werden vorbereitet…</translation>
    </message>
    <message>
        <source>report.title</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>report.titlePlaceholder</source>
        <translation>Kein Titel</translation>
    </message>
    <message>
        <source>report.titleLabel</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>report.sum</source>
        <translation>Summenzeile</translation>
    </message>
    <message>
        <source>report.sign</source>
        <translation>Beträge mit Vorzeichen (Ausgaben negativ)</translation>
    </message>
    <message>
        <source>report.landscape</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>report.attach</source>
        <translation>PDFs der Dokumente anhängen</translation>
    </message>
    <message>
        <source>report.attachFormatted</source>
        <translation>Als formatierte Seiten</translation>
    </message>
    <message>
        <source>report.columns</source>
        <translation>Spalten:</translation>
    </message>
    <message>
        <source>report.print</source>
        <translation>Drucken…</translation>
    </message>
    <message>
        <source>report.savePdf</source>
        <translation>Als PDF sichern…</translation>
    </message>
    <message>
        <source>report.save</source>
        <translation>Bericht als PDF sichern</translation>
    </message>
    <message>
        <source>report.fileName</source>
        <translation>Tabrino.pdf</translation>
    </message>
    <message>
        <source>report.jobTitle</source>
        <translation>Tabrino Bericht</translation>
    </message>
    <message numerus="yes">
        <source>report.pages</source>
        <translation>
            <numerusform>%n Seite</numerusform>
            <numerusform>%n Seiten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>report.pagesSoFar</source>
        <translation>
            <numerusform>Bisher %n Seite…</numerusform>
            <numerusform>Bisher %n Seiten…</numerusform>
        </translation>
    </message>
    <message>
        <source>print.jobTitle</source>
        <translation>Tabrino Dokumente</translation>
    </message>
    <message>
        <source>list.report</source>
        <translation>Bericht…</translation>
    </message>
    <message>
        <source>list.share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Report...</source>
        <translation>Bericht…</translation>
    </message>
    <message>
        <source>Print Documents...</source>
        <translation>Belege drucken…</translation>
    </message>
    <message>
        <source>Print Documents Formatted...</source>
        <translation>Belege formatiert drucken…</translation>
    </message>
    <message>
        <source>share.email</source>
        <translation>Per E-Mail senden…</translation>
    </message>
    <message>
        <source>share.openWith</source>
        <translation>Öffnen mit…</translation>
    </message>
    <message>
        <source>share.copy</source>
        <translation>Dateien kopieren</translation>
    </message>
    <message>
        <source>No documents to share</source>
        <translation>Keine Belege zum Teilen</translation>
    </message>
    <message>
        <source>Please select documents to share.</source>
        <translation>Bitte wählen Sie die Belege, die Sie teilen möchten.</translation>
    </message>
    <message>
        <source>list.print</source>
        <translation>Drucken…</translation>
    </message>
    <message>
        <source>menu.report</source>
        <translation>Bericht…</translation>
    </message>
    <message>
        <source>s.banking.namePlaceholder</source>
        <translation>Kim Meyer</translation>
    </message>
    <message>
        <source>s.banking.ibanPlaceholder</source>
        <translation>DE89 3704 0044 0532 0130 00</translation>
    </message>
    <message>
        <source>s.banking.bicPlaceholder</source>
        <translation>COBADEFFXXX (optional)</translation>
    </message>
    <message>
        <source>Add filter string</source>
        <translation>Filtertext hinzufügen</translation>
    </message>
    <message>
        <source>s.templateTooltip</source>
        <translation>Felder in eine Vorlage ziehen oder kopieren und einfügen; ein Klick auf ein Feld wählt sein Format.</translation>
    </message>
    <message>
        <source>menu.importFromScanner</source>
        <translation>Vom Scanner importieren…</translation>
    </message>
    <message>
        <source>menu.importFromScannerWithFileMode</source>
        <translation>Vom Scanner als Datei importieren…</translation>
    </message>
    <message>
        <source>scanner.title</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>scanner.info</source>
        <translation>Jede gescannte Seite und jedes importierte Bild wird ein Dokument der geöffneten Bibliothek.</translation>
    </message>
    <message>
        <source>scanner.devices</source>
        <translation>Scanner und Kameras</translation>
    </message>
    <message>
        <source>scanner.chooseDevice</source>
        <translation>Wählen Sie einen Scanner oder eine Kamera in der Liste.</translation>
    </message>
    <message>
        <source>scanner.allSettings</source>
        <translation>Alle Einstellungen zeigen</translation>
    </message>
    <message>
        <source>scanner.fileType</source>
        <translation>Dateityp:</translation>
    </message>
    <message>
        <source>scanner.folder</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>scanner.chooseFolder</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>scanner.noPreview</source>
        <translation>Klicken Sie auf Vorschau, um die ganze Fläche zu sehen.</translation>
    </message>
    <message>
        <source>scanner.stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>scanner.preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>scanner.scan</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>scanner.importPicture</source>
        <translation>Bild importieren</translation>
    </message>
    <message>
        <source>scanner.opening</source>
        <translation>Das Gerät wird geöffnet…</translation>
    </message>
    <message>
        <source>scanner.openFailed</source>
        <translation>Das Gerät konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>scanner.settingFailed</source>
        <translation>Die Einstellung %1 wurde nicht übernommen: %2</translation>
    </message>
    <message>
        <source>scanner.scanning</source>
        <translation>Es wird gescannt…</translation>
    </message>
    <message>
        <source>scanner.failed</source>
        <translation>Der Scan ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>scanner.cancelled</source>
        <translation>Der Scan wurde abgebrochen.</translation>
    </message>
    <message>
        <source>scanner.writeFailed</source>
        <translation>Der Scan konnte nicht nach %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>Scanner busy</source>
        <translation>Scanner beschäftigt</translation>
    </message>
    <message>
        <source>Interrupt the current scanner task and close window?</source>
        <translation>Den laufenden Scan abbrechen und das Fenster schließen?</translation>
        <source>Migrate old library?</source>
        <translation>Alte Bibliothek umwandeln?</translation>
    </message>
    <message>
        <source>Found an old library, do you want to migrate it?
If you choose to migrate, you will have to choose a new location for the library.

Be aware that the process may take some time and UI may freeze for some seconds.</source>
        <translation>Eine Bibliothek einer älteren Version wurde gefunden. Soll sie umgewandelt werden?
Dafür wählen Sie einen neuen Ort für die Bibliothek.

Das kann eine Weile dauern, und das Programm reagiert dabei manchmal einige Sekunden lang nicht.</translation>
    </message>
    <message>
        <source>Migrate and choose new location</source>
        <translation>Umwandeln und neuen Ort wählen</translation>
    </message>
    <message>
        <source>The old library could not be migrated.</source>
        <translation>Die alte Bibliothek konnte nicht umgewandelt werden.</translation>
    </message>
    <message>
        <source>No place was chosen for the new library.</source>
        <translation>Für die neue Bibliothek wurde kein Ort gewählt.</translation>
    </message>
    <message>
        <source>The new library cannot be placed in the old library.</source>
        <translation>Die neue Bibliothek kann nicht in der alten liegen.</translation>
    </message>
    <message>
        <source>The new library cannot replace the folder that holds the old library.</source>
        <translation>Die neue Bibliothek kann nicht den Ordner ersetzen, in dem die alte liegt.</translation>
    </message>
    <message>
        <source>Note for the imported documents</source>
        <translation>Notiz für die importierten Dokumente</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <source>Papyrant</source>
        <translation>Papyrant</translation>
    </message>
    <message>
        <source>The documents could not be sent to Papyrant.</source>
        <translation>Die Dokumente konnten nicht an Papyrant gesendet werden.</translation>
    </message>
    <message>
        <source>These items were not sent to Papyrant:</source>
        <translation>Diese Einträge wurden nicht an Papyrant gesendet:</translation>
    </message>
    <message>
        <source>The file “%@” couldn’t be opened.</source>
        <translation>Die Datei „%@“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>An item could not be read.</source>
        <translation>Ein Eintrag konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Failed to create temporary folder</source>
        <translation>Der temporäre Ordner konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Failed to create temp directory: %@</source>
        <translation>Der Ordner des Pakets konnte nicht angelegt werden: %@</translation>
    </message>
    <message>
        <source>Failed to create files directory: %@</source>
        <translation>Der Ordner für die Dateien konnte nicht angelegt werden: %@</translation>
    </message>
    <message>
        <source>Info.plist could not be written: %@</source>
        <translation>Die Beschreibung des Pakets (Info.plist) konnte nicht geschrieben werden: %@</translation>
    </message>
    <message>
        <source>Papyrant is not installed for this user: there is no desktop entry "%@.desktop". Install Papyrant, then send again.</source>
        <translation>Papyrant ist für diesen Benutzer nicht installiert: Es gibt keinen Desktop-Eintrag „%@.desktop“. Installieren Sie Papyrant und senden Sie dann noch einmal.</translation>
    </message>
    <message>
        <source>Failed to open folder: %@</source>
        <translation>Papyrant konnte das Paket nicht öffnen: %@</translation>
    </message>
    <message>
        <source>Usage: papyrant-share [FILE|URL]…</source>
        <translation>Aufruf: papyrant-share [DATEI|URL]…</translation>
    </message>
    <message>
        <source>Sends files and web addresses to Papyrant, with a note.</source>
        <translation>Sendet Dateien und Webadressen mit einer Notiz an Papyrant.</translation>
    </message>
    <message>
        <source>neither a file nor a web address: %@</source>
        <translation>weder eine Datei noch eine Webadresse: %@</translation>
    </message>
</context>
</TS>
