<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Localizable</name>
    <message numerus="yes">
        <source>%n documents</source>
        <translation>
            <numerusform>%n document</numerusform>
            <numerusform>%n documents</numerusform>
        </translation>
    </message>
    <message>
        <source>%@ (will be set on confirm)</source>
        <translation>%@ (will be set on confirm)</translation>
    </message>
    <message>
        <source>%@ crashed in the previous run</source>
        <translation>%@ crashed in the previous run</translation>
    </message>
    <message>
        <source>%@: %@</source>
        <translation>%@: %@</translation>
    </message>
    <message>
        <source>Could not create document schema</source>
        <translation>Could not create document schema</translation>
    </message>
    <message>
        <source>Data missing</source>
        <translation>Data missing</translation>
    </message>
    <message>
        <source>Did not find object to update.</source>
        <translation>Did not find object to update.</translation>
    </message>
    <message>
        <source>E-invoices cannot be read yet</source>
        <translation>E-invoices cannot be read yet</translation>
    </message>
    <message>
        <source>Email has not been handled due to internal error. Please contact support for help.</source>
        <translation>Email has not been handled due to internal error. Please contact support for help.</translation>
    </message>
    <message>
        <source>Email without data</source>
        <translation>Email without data</translation>
    </message>
    <message>
        <source>File has no content</source>
        <translation>File has no content</translation>
    </message>
    <message>
        <source>From tracker: %@</source>
        <translation>From observed folder: %@</translation>
    </message>
    <message>
        <source>HTML to PDF conversion did fail</source>
        <translation>HTML to PDF conversion did fail</translation>
    </message>
    <message>
        <source>Nothing to import</source>
        <translation>Nothing to import</translation>
    </message>
    <message>
        <source>Operation was cancelled</source>
        <translation>Operation was cancelled</translation>
    </message>
    <message>
        <source>Private MOC not found</source>
        <translation>Private MOC not found</translation>
    </message>
    <message>
        <source>Receipt Imported</source>
        <translation>Receipt Imported</translation>
    </message>
    <message>
        <source>The PDF file is damaged or incomplete</source>
        <translation>The PDF file is damaged or incomplete</translation>
    </message>
    <message>
        <source>The address could not be downloaded</source>
        <translation>The address could not be downloaded</translation>
    </message>
    <message>
        <source>The document could not be saved</source>
        <translation>The document could not be saved</translation>
    </message>
    <message>
        <source>The file could not be read</source>
        <translation>The file could not be read</translation>
    </message>
    <message>
        <source>The file could not be stored in the library</source>
        <translation>The file could not be stored in the library</translation>
    </message>
    <message>
        <source>UTI missing</source>
        <translation>UTI missing</translation>
    </message>
    <message>
        <source>Unsupported file type</source>
        <translation>Unsupported file type</translation>
    </message>
    <message>
        <source>already in the library; marked as a duplicate, its values left unchanged</source>
        <translation>already in the library; marked as a duplicate, its values left unchanged</translation>
    </message>
    <message>
        <source>already in the library; skipped</source>
        <translation>already in the library; skipped</translation>
    </message>
    <message>
        <source>cli.badFormat</source>
        <translation>--format takes "json" or "plist", not "%@".</translation>
    </message>
    <message>
        <source>cli.otherLibrary</source>
        <translation>Papyrant is running with the library "%@" open and answers commands from that one only: leave out --library, or end Papyrant and run the command again.</translation>
    </message>
    <message>
        <source>in the bin; left there</source>
        <translation>in the bin; left there</translation>
    </message>
    <message>
        <source>menu.confirmPaid</source>
        <translation>Confirm as Paid</translation>
    </message>
    <message>
        <source>updated</source>
        <translation>updated</translation>
    </message>
    <message>
        <source>source.new</source>
        <translation>New Folder</translation>
    </message>
    <message>
        <source>source.error.empty_path</source>
        <translation>No folder chosen</translation>
    </message>
    <message numerus="yes">
        <source>%n records were for documents already in the library.</source>
        <translation>
            <numerusform>%n record was for a document already in the library.</numerusform>
            <numerusform>%n records were for documents already in the library.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n receipts imported</source>
        <translation>
            <numerusform>%n receipt imported</numerusform>
            <numerusform>%n receipts imported</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries failed to import.</source>
        <translation>
            <numerusform>%n entry failed to import.</numerusform>
            <numerusform>%n entries failed to import.</numerusform>
        </translation>
    </message>
    <message>
        <source>%@ %</source>
        <translation>%@ %</translation>
    </message>
    <message>
        <source>12 months</source>
        <translation>Last 12 Months</translation>
    </message>
    <message>
        <source>1st quarter</source>
        <translation>1st quarter</translation>
    </message>
    <message>
        <source>1st semester</source>
        <translation>1st half</translation>
    </message>
    <message>
        <source>1st trimester</source>
        <translation>1st third</translation>
    </message>
    <message>
        <source>2nd quarter</source>
        <translation>2nd quarter</translation>
    </message>
    <message>
        <source>2nd semester</source>
        <translation>2nd half</translation>
    </message>
    <message>
        <source>2nd trimester</source>
        <translation>2nd third</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>Last 30 Days</translation>
    </message>
    <message>
        <source>3rd quarter</source>
        <translation>3rd quarter</translation>
    </message>
    <message>
        <source>3rd trimester</source>
        <translation>3rd third</translation>
    </message>
    <message>
        <source>4th quarter</source>
        <translation>4th quarter</translation>
    </message>
    <message>
        <source>90 days</source>
        <translation>Last 90 Days</translation>
    </message>
    <message>
        <source>A payment needs a gross amount above zero.</source>
        <translation>A payment needs a gross amount above zero.</translation>
    </message>
    <message>
        <source>A transfer needs a gross amount above zero.</source>
        <translation>A transfer needs a gross amount above zero.</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>Add selection to note</source>
        <translation>Add selection to note</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Amount</translation>
    </message>
    <message>
        <source>An error occured</source>
        <translation>An error occurred</translation>
    </message>
    <message>
        <source>Append PDF document…</source>
        <translation>Append PDF document…</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Are there receipts to be filed?</source>
        <translation>Are there receipts to be filed?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete "%@"?</source>
        <translation>Are you sure you want to delete “%@”?</translation>
    </message>
    <message>
        <source>Attach Library</source>
        <translation>Attach Library</translation>
    </message>
    <message>
        <source>Attach Log Files</source>
        <translation>Attach Log Files</translation>
    </message>
    <message>
        <source>Attach Preferences</source>
        <translation>Attach Preferences</translation>
    </message>
    <message>
        <source>Attach Selected Documents</source>
        <translation>Attach Selected Documents</translation>
    </message>
    <message>
        <source>Automatically Resize</source>
        <translation>Automatically Resize</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Categories</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>Categories (Credit)</source>
        <translation>Categories (income)</translation>
    </message>
    <message>
        <source>Categories (Debit)</source>
        <translation>Categories (expenses)</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Choose a way of payment in the menu beside the IBAN.</source>
        <translation>Choose a way of payment in the menu beside the IBAN.</translation>
    </message>
    <message>
        <source>Click to set date '%1'</source>
        <translation>Click to set date '%1'</translation>
    </message>
    <message>
        <source>Click to set IBAN '%1'</source>
        <translation>Click to set IBAN '%1'</translation>
    </message>
    <message>
        <source>Click to set title '%1'</source>
        <translation>Click to set title '%1'</translation>
    </message>
    <message>
        <source>Click to set value '%1'</source>
        <translation>Click to set value '%1'</translation>
    </message>
    <message>
        <source>Combined</source>
        <translation>Combined</translation>
    </message>
    <message>
        <source>Confirm and Next</source>
        <translation>Confirm and Next</translation>
    </message>
    <message>
        <source>Confirm and Paid</source>
        <translation>Confirm and Paid</translation>
    </message>
    <message>
        <source>Confirmed</source>
        <translation>Confirmed</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Contacts (Credit)</source>
        <translation>Contacts (income)</translation>
    </message>
    <message>
        <source>Contacts (Debit)</source>
        <translation>Contacts (expenses)</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Counter</translation>
    </message>
    <message>
        <source>Credit</source>
        <translation>Income</translation>
    </message>
    <message>
        <source>Currently not available due to missing implementation related to sync</source>
        <translation>Saving a copy is not available yet, because of how libraries are synchronised.</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Debit</source>
        <translation>Expenses</translation>
    </message>
    <message>
        <source>Debitor name and IBAN are required settings for SEPA support.</source>
        <translation>Debitor name and IBAN are required settings for SEPA support.</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Decline</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Disclaimer of Liability</source>
        <translation>Disclaimer of Liability</translation>
    </message>
    <message>
        <source>Do Begin</source>
        <translation>Begin</translation>
    </message>
    <message>
        <source>Document Date</source>
        <translation>Document Date</translation>
    </message>
    <message>
        <source>Drop PDF files here to import them.</source>
        <translation>Drop PDF files here to import them.</translation>
    </message>
    <message>
        <source>Empty Trash</source>
        <translation>Empty Trash</translation>
    </message>
    <message>
        <source>Features</source>
        <translation>Features</translation>
    </message>
    <message>
        <source>Gross</source>
        <translation>Gross</translation>
    </message>
    <message>
        <source>How to import documents</source>
        <translation>How to Import Documents</translation>
    </message>
    <message>
        <source>IBAN is missing</source>
        <translation>IBAN is missing</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Months</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>Others</translation>
    </message>
    <message>
        <source>Profit:</source>
        <translation>Profit:</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>Subtotal</source>
        <translation>Net</translation>
    </message>
    <message>
        <source>Tabrino Dashboard</source>
        <translation>Papyrant Dashboard</translation>
    </message>
    <message>
        <source>Tabrino is trying its best to create reasonable values for the tax report. But it cannot be made responsible for the correctness and completeness of data! In any case you have to verify and complete the data personally again. For open questions please contact your accountant.</source>
        <translation>Papyrant tries its best to compute reasonable values for the tax return, but it cannot be held responsible for the correctness and completeness of the data. Check and complete the data yourself in every case. For open questions please contact your accountant.</translation>
    </message>
    <message>
        <source>Tabrino supports German VAT registration through the third party app Steuerklärung.app.

Open product homepage?</source>
        <translation>Papyrant hands German VAT pre-declarations to a tax program that reads them, and none is installed.

Open the program's home page?</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>VAT-Tax</source>
        <translation>VAT Return</translation>
    </message>
    <message>
        <source>Years</source>
        <translation>Years</translation>
    </message>
    <message>
        <source>dashboard.export</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>dashboard.net</source>
        <translation>Net amounts</translation>
    </message>
    <message>
        <source>dashboard.net.tooltip</source>
        <translation>Sum the amounts without tax</translation>
    </message>
    <message>
        <source>dashboard.print</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>dashboard.report</source>
        <translation>Report…</translation>
    </message>
    <message>
        <source>dashboard.tax</source>
        <translation>VAT Return…</translation>
    </message>
    <message>
        <source>dashboard.tax.tooltip</source>
        <translation>Hand a German VAT pre-declaration of these documents to a tax program</translation>
    </message>
    <message>
        <source>import.folderPanelTitle</source>
        <translation>Import a Folder</translation>
    </message>
    <message>
        <source>import.menu.files</source>
        <translation>Files…</translation>
    </message>
    <message>
        <source>import.menu.folder</source>
        <translation>Folder…</translation>
    </message>
    <message>
        <source>import.menu.help</source>
        <translation>How to Import</translation>
    </message>
    <message>
        <source>import.menu.tip</source>
        <translation>Import files, a folder or a web page</translation>
    </message>
    <message>
        <source>import.menu.webAddress</source>
        <translation>Web Address…</translation>
    </message>
    <message>
        <source>import.webAddressPrompt</source>
        <translation>The address of a web page or a PDF file to import:</translation>
    </message>
    <message>
        <source>import.webAddressTitle</source>
        <translation>Import a Web Address</translation>
    </message>
    <message>
        <source>inout.credit</source>
        <translation>Credit</translation>
    </message>
    <message>
        <source>inout.debit</source>
        <translation>Debit</translation>
    </message>
    <message>
        <source>inout.document</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Last 24h group</source>
        <translation>Last 24 Hours</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>Net</source>
        <translation>Net</translation>
    </message>
    <message>
        <source>New Category</source>
        <translation>New Category</translation>
    </message>
    <message>
        <source>New Contact</source>
        <translation>New Contact</translation>
    </message>
    <message>
        <source>New Tag</source>
        <translation>New Tag</translation>
    </message>
    <message>
        <source>No Documents</source>
        <translation>No Documents</translation>
    </message>
    <message>
        <source>No payment</source>
        <translation>No payment</translation>
    </message>
    <message>
        <source>No program took the payment.</source>
        <translation>No program took the payment.</translation>
    </message>
    <message>
        <source>No SEPA transfer</source>
        <translation>No SEPA transfer</translation>
    </message>
    <message>
        <source>Not Confirmed</source>
        <translation>Not Confirmed</translation>
    </message>
    <message>
        <source>Not Paid</source>
        <translation>Not Paid</translation>
    </message>
    <message>
        <source>Not Paid/filter</source>
        <translation>Not Paid</translation>
    </message>
    <message>
        <source>Not Starred</source>
        <translation>Not Starred</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Open settings</source>
        <translation>Open settings</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Paid</translation>
    </message>
    <message>
        <source>Pay</source>
        <translation>Pay</translation>
    </message>
    <message>
        <source>Payment</source>
        <translation>Payment</translation>
    </message>
    <message>
        <source>Payment codes carry euro amounts only.</source>
        <translation>Payment codes carry euro amounts only.</translation>
    </message>
    <message>
        <source>Payment Date</source>
        <translation>Payment Date</translation>
    </message>
    <message>
        <source>Payment with purpose</source>
        <translation>Payment with purpose</translation>
    </message>
    <message>
        <source>PDF Document</source>
        <translation>PDF Document</translation>
    </message>
    <message>
        <source>PDF documents and images</source>
        <translation>PDF documents and images</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>Problem Report</source>
        <translation>Problem Report</translation>
    </message>
    <message>
        <source>QR Code</source>
        <translation>QR Code</translation>
    </message>
    <message>
        <source>Recent Imports</source>
        <translation>Recent Imports</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>Remove page</source>
        <translation>Remove page</translation>
    </message>
    <message>
        <source>Remove PDF document</source>
        <translation>Remove PDF document</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Reset List</source>
        <translation>Reset List</translation>
    </message>
    <message>
        <source>Rotate page to the left</source>
        <translation>Rotate page to the left</translation>
    </message>
    <message>
        <source>Rotate page to the right</source>
        <translation>Rotate page to the right</translation>
    </message>
    <message>
        <source>Save SEPA transfer</source>
        <translation>Save SEPA transfer</translation>
    </message>
    <message>
        <source>Scan the code with your banking app.</source>
        <translation>Scan the code with your banking app.</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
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
        <translation>SEPA QR Code</translation>
    </message>
    <message>
        <source>SEPA Setup</source>
        <translation>SEPA Setup</translation>
    </message>
    <message>
        <source>The payer's name and IBAN are missing in the library's settings (SEPA).</source>
        <translation>The payer's name and IBAN are missing in the library's settings (SEPA).</translation>
    </message>
    <message>
        <source>The payer's name is missing in the library's settings (SEPA).</source>
        <translation>The payer's name is missing in the library's settings (SEPA).</translation>
    </message>
    <message>
        <source>The payer's IBAN is missing in the library's settings (SEPA).</source>
        <translation>The payer's IBAN is missing in the library's settings (SEPA).</translation>
    </message>
    <message>
        <source>A payment needs a contact: choose the recipient as the contact.</source>
        <translation>A payment needs a contact: choose the recipient as the contact.</translation>
    </message>
    <message>
        <source>Set Amount</source>
        <translation>Set Amount</translation>
    </message>
    <message>
        <source>Set Date</source>
        <translation>Set Date</translation>
    </message>
    <message>
        <source>Set IBAN</source>
        <translation>Set IBAN</translation>
    </message>
    <message>
        <source>Set IBAN for Contact</source>
        <translation>Set IBAN for Contact</translation>
    </message>
    <message>
        <source>Set Payment Date</source>
        <translation>Set Payment Date</translation>
    </message>
    <message>
        <source>Set Reference</source>
        <translation>Set Reference</translation>
    </message>
    <message>
        <source>Set selection as contact</source>
        <translation>Set selection as contact</translation>
    </message>
    <message>
        <source>Set selection as reference</source>
        <translation>Set selection as reference</translation>
    </message>
    <message>
        <source>Set selection as title</source>
        <translation>Set selection as title</translation>
    </message>
    <message>
        <source>Set Tax as %1%</source>
        <translation>Set Tax as %1%</translation>
    </message>
    <message>
        <source>Set Title</source>
        <translation>Set Title</translation>
    </message>
    <message>
        <source>Single Page</source>
        <translation>Single Page</translation>
    </message>
    <message>
        <source>Single Page Continuous</source>
        <translation>Single Page Continuous</translation>
    </message>
    <message>
        <source>Starred</source>
        <translation>Starred</translation>
    </message>
    <message>
        <source>Support Request</source>
        <translation>Support Request</translation>
    </message>
    <message>
        <source>Tabrino</source>
        <translation>Papyrant</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Tax</source>
        <translation>Tax</translation>
    </message>
    <message>
        <source>The BIC is not valid.</source>
        <translation>The BIC is not valid.</translation>
    </message>
    <message>
        <source>The debitor BIC in the settings is not a valid BIC.</source>
        <translation>The debitor BIC in the settings is not a valid BIC.</translation>
    </message>
    <message>
        <source>The debitor IBAN in the settings is not a valid IBAN.</source>
        <translation>The debitor IBAN in the settings is not a valid IBAN.</translation>
    </message>
    <message>
        <source>The gross amount cannot be paid with a payment code.</source>
        <translation>The gross amount cannot be paid with a payment code.</translation>
    </message>
    <message>
        <source>The gross amount cannot be transferred with SEPA.</source>
        <translation>The gross amount cannot be transferred with SEPA.</translation>
    </message>
    <message>
        <source>The IBAN is missing.</source>
        <translation>The IBAN is missing.</translation>
    </message>
    <message>
        <source>The IBAN is not valid.</source>
        <translation>The IBAN is not valid.</translation>
    </message>
    <message>
        <source>The IBAN is required to generate a SEPA XML transaction request.</source>
        <translation>The IBAN is required to generate a SEPA XML transaction request.</translation>
    </message>
    <message>
        <source>The IBAN of this document is not a valid IBAN.</source>
        <translation>The IBAN of this document is not a valid IBAN.</translation>
    </message>
    <message>
        <source>The payment code could not be drawn.</source>
        <translation>The payment code could not be drawn.</translation>
    </message>
    <message>
        <source>The payment does not fit into a payment code.</source>
        <translation>The payment does not fit into a payment code.</translation>
    </message>
    <message>
        <source>The recipient's name is missing.</source>
        <translation>The recipient's name is missing.</translation>
    </message>
    <message>
        <source>The SEPA transfer was not saved</source>
        <translation>The SEPA transfer was not saved</translation>
    </message>
    <message>
        <source>The transfer template is missing.</source>
        <translation>The transfer template is missing.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Total Tax</source>
        <translation>Total Tax</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>Two Pages</source>
        <translation>Two Pages</translation>
    </message>
    <message>
        <source>Two Pages Continuous</source>
        <translation>Two Pages Continuous</translation>
    </message>
    <message>
        <source>Unarchive</source>
        <translation>Unarchive</translation>
    </message>
    <message>
        <source>Unconfirmed</source>
        <translation>Unconfirmed</translation>
    </message>
    <message>
        <source>Unique ID</source>
        <translation>Unique ID</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>XML files</source>
        <translation>XML files</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Yesterday</translation>
    </message>
    <message>
        <source>cli.confirmed</source>
        <translation>Export only confirmed documents.</translation>
    </message>
    <message>
        <source>cli.dateType</source>
        <translation>The date that --from and --to compare: date (the default), datePayment, dateAdded, or another date attribute.</translation>
    </message>
    <message>
        <source>cli.description</source>
        <translation>Keeps invoices and other bookkeeping documents in libraries.</translation>
    </message>
    <message>
        <source>cli.export</source>
        <translation>Prints the records of an entity (first argument, default DocumentSchema) of the open library.</translation>
    </message>
    <message>
        <source>cli.file</source>
        <translation>Also writes the export to &lt;path&gt;.</translation>
    </message>
    <message>
        <source>cli.format</source>
        <translation>"json" (the default) or "plist" for an XML property list.</translation>
    </message>
    <message>
        <source>cli.from</source>
        <translation>The earliest date, inclusive (ISO 8601).</translation>
    </message>
    <message>
        <source>cli.import</source>
        <translation>Imports &lt;payload&gt; into the open library (see --type).</translation>
    </message>
    <message>
        <source>cli.items</source>
        <translation>Libraries to open, files and URLs to import.</translation>
    </message>
    <message>
        <source>cli.library</source>
        <translation>Opens the library at &lt;path&gt;.</translation>
    </message>
    <message>
        <source>cli.mark</source>
        <translation>Export only marked documents.</translation>
    </message>
    <message>
        <source>cli.noDisplay</source>
        <translation>Papyrant needs a display for its windows, and none is set (DISPLAY or WAYLAND_DISPLAY). The commands --import and --export work without one.</translation>
    </message>
    <message>
        <source>cli.noLibrary</source>
        <translation>There is no library to answer from: give one with --library PATH, or create or open one in Papyrant first.</translation>
    </message>
    <message>
        <source>cli.oneCommand</source>
        <translation>Give either --import or --export, not both.</translation>
    </message>
    <message>
        <source>cli.paid</source>
        <translation>Export only paid documents.</translation>
    </message>
    <message>
        <source>cli.to</source>
        <translation>The latest date, inclusive (ISO 8601).</translation>
    </message>
    <message>
        <source>cli.type</source>
        <translation>The kind of the import payload: url, path, json, mail or html.</translation>
    </message>
    <message>
        <source>documenttype.default</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>filter.credit</source>
        <translation>Income</translation>
    </message>
    <message>
        <source>filter.debit</source>
        <translation>Expenses</translation>
    </message>
    <message>
        <source>filter.documents</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>fle.create</source>
        <translation>Create a New Library…</translation>
    </message>
    <message>
        <source>fle.explanation</source>
        <translation>Papyrant keeps your invoices and receipts in a library. Create a new library or open one you already have.</translation>
    </message>
    <message>
        <source>fle.open</source>
        <translation>Open a Library…</translation>
    </message>
    <message>
        <source>fle.recent</source>
        <translation>Recent libraries</translation>
    </message>
    <message>
        <source>fle.title</source>
        <translation>Welcome to Papyrant</translation>
    </message>
    <message>
        <source>fle.welcome</source>
        <translation>Welcome to Papyrant</translation>
    </message>
    <message>
        <source>https://papyrant.app/help?ref=papyrant</source>
        <translation>https://papyrant.app/help?ref=papyrant</translation>
    </message>
    <message>
        <source>import.filterAll</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>import.grandTotalPanel</source>
        <translation>Invoices Exported by GrandTotal</translation>
    </message>
    <message>
        <source>import.filterGrandTotal</source>
        <translation>GrandTotal invoices</translation>
    </message>
    <message>
        <source>Cannot read the file exported by GrandTotal.</source>
        <translation>Cannot read the file exported by GrandTotal.</translation>
    </message>
    <message>
        <source>Did not receive data from GrandTotal</source>
        <translation>Did not receive data from GrandTotal</translation>
    </message>
    <message>
        <source>import.packageUrlsPastLimit</source>
        <translation>The import package lists %1 web addresses; only the first %2 are imported.</translation>
    </message>
    <message>
        <source>The file holds no invoices exported by GrandTotal.</source>
        <translation>The file holds no invoices exported by GrandTotal.</translation>
    </message>
    <message>
        <source>import.filterDocuments</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>import.stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>journal.halves</source>
        <translation>Half-Years</translation>
    </message>
    <message>
        <source>journal.months</source>
        <translation>Months</translation>
    </message>
    <message>
        <source>journal.quarters</source>
        <translation>Quarters</translation>
    </message>
    <message>
        <source>journal.thirds</source>
        <translation>Thirds of the Year</translation>
    </message>
    <message>
        <source>journal.weeks</source>
        <translation>Weeks</translation>
    </message>
    <message>
        <source>l.closeButImport</source>
        <translation>The library cannot be closed while documents are being imported.</translation>
    </message>
    <message>
        <source>l.documentCount</source>
        <translation>Documents: %@</translation>
    </message>
    <message>
        <source>l.documents</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>l.loading</source>
        <translation>Loading the library…</translation>
    </message>
    <message>
        <source>l.untitled</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>link.importQuestion</source>
        <translation>A link asks to import a PDF (%@) into your library. Import it?</translation>
    </message>
    <message>
        <source>link.importTitle</source>
        <translation>Import from a Link</translation>
    </message>
    <message>
        <source>list.confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>list.confirmAndPaid</source>
        <translation>Confirm as Paid</translation>
    </message>
    <message>
        <source>list.credit</source>
        <translation>Income</translation>
    </message>
    <message>
        <source>list.debit</source>
        <translation>Expense</translation>
    </message>
    <message>
        <source>list.deletePermanently</source>
        <translation>Delete Permanently…</translation>
    </message>
    <message>
        <source>list.document</source>
        <translation>Plain Document</translation>
    </message>
    <message>
        <source>list.duplicate</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>list.flag</source>
        <translation>Star</translation>
    </message>
    <message>
        <source>list.newEntry</source>
        <translation>New Document</translation>
    </message>
    <message>
        <source>list.openFile</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>list.openOriginal</source>
        <translation>Open Original File</translation>
    </message>
    <message>
        <source>list.openSourceFiles</source>
        <translation>Open Source File</translation>
    </message>
    <message>
        <source>list.openSourceURL</source>
        <translation>Open Source Address</translation>
    </message>
    <message>
        <source>list.paid</source>
        <translation>Mark as Paid</translation>
    </message>
    <message>
        <source>list.paidToday</source>
        <translation>Paid Today</translation>
    </message>
    <message>
        <source>list.restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>list.showSourceFiles</source>
        <translation>Show Source File in Folder</translation>
    </message>
    <message>
        <source>list.trash</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>list.unconfirm</source>
        <translation>Unconfirm</translation>
    </message>
    <message>
        <source>menu.bugReport</source>
        <translation>Report a Bug</translation>
    </message>
    <message>
        <source>menu.checkBetaUpdates</source>
        <translation>Check for Beta Updates…</translation>
    </message>
    <message>
        <source>menu.checkUpdates</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>menu.close</source>
        <translation>Close Window</translation>
    </message>
    <message>
        <source>menu.confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>menu.debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>menu.emptyTrash</source>
        <translation>Delete Trash Permanently…</translation>
    </message>
    <message>
        <source>menu.featureRequest</source>
        <translation>Suggest a Feature</translation>
    </message>
    <message>
        <source>menu.file</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>menu.edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>menu.view</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>as List</source>
        <translation>as List</translation>
    </message>
    <message>
        <source>as Table</source>
        <translation>as Table</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>Fit Width</source>
        <translation>Fit Width</translation>
    </message>
    <message>
        <source>menu.find</source>
        <translation>Find…</translation>
    </message>
    <message>
        <source>menu.findClipboard</source>
        <translation>Find the Clipboard’s Text</translation>
    </message>
    <message>
        <source>menu.follow</source>
        <translation>Follow Papyrant</translation>
    </message>
    <message>
        <source>menu.help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>menu.helpPages</source>
        <translation>Papyrant Help</translation>
    </message>
    <message>
        <source>menu.import</source>
        <translation>Import Files…</translation>
    </message>
    <message>
        <source>menu.importFromGrandTotal</source>
        <translation>Import from GrandTotal…</translation>
    </message>
    <message>
        <source>menu.importHelp</source>
        <translation>Help on Importing</translation>
    </message>
    <message>
        <source>menu.journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>menu.library</source>
        <translation>&amp;Library</translation>
    </message>
    <message>
        <source>menu.newEntry</source>
        <translation>New Entry</translation>
    </message>
    <message>
        <source>menu.newLibrary</source>
        <translation>New Library…</translation>
    </message>
    <message>
        <source>menu.newsletter</source>
        <translation>Newsletter</translation>
    </message>
    <message>
        <source>menu.newSampleLibrary</source>
        <translation>New Sample Library…</translation>
    </message>
    <message>
        <source>menu.openLibrary</source>
        <translation>Open Library…</translation>
    </message>
    <message>
        <source>menu.openLog</source>
        <translation>Show Log File</translation>
    </message>
    <message>
        <source>menu.quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>menu.saveCopy</source>
        <translation>Save a Copy…</translation>
    </message>
    <message>
        <source>menu.searchHelp</source>
        <translation>Help on Searching</translation>
    </message>
    <message>
        <source>menu.supportForm</source>
        <translation>Contact Support…</translation>
    </message>
    <message>
        <source>menu.sync</source>
        <translation>Synchronise Now</translation>
    </message>
    <message>
        <source>menu.testCrash</source>
        <translation>Test Crash</translation>
    </message>
    <message>
        <source>menu.testError</source>
        <translation>Test Error</translation>
    </message>
    <message>
        <source>menu.videos</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>new.chooseFolder</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>new.create</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>new.createFailed</source>
        <translation>The library could not be created: %@</translation>
    </message>
    <message>
        <source>new.defaultName</source>
        <translation>My Library</translation>
    </message>
    <message>
        <source>new.dialogExtensionTitle</source>
        <translation>Currency and tax rates of the new library</translation>
    </message>
    <message>
        <source>new.nameLabel</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>new.panelTitle</source>
        <translation>New Library</translation>
    </message>
    <message>
        <source>new.replaceQuestion</source>
        <translation>"%@" already exists. Move it to the trash and create the new library in its place?</translation>
    </message>
    <message>
        <source>new.whereLabel</source>
        <translation>Where:</translation>
    </message>
    <message>
        <source>no-category</source>
        <translation>Without Category</translation>
    </message>
    <message>
        <source>no-date</source>
        <translation>Without Date</translation>
    </message>
    <message>
        <source>no-provider</source>
        <translation>Without Contact</translation>
    </message>
    <message>
        <source>no-tags</source>
        <translation>Without Tags</translation>
    </message>
    <message>
        <source>o.journalWeek</source>
        <translation>Week %@</translation>
    </message>
    <message>
        <source>open.errorTitle</source>
        <translation>The library could not be opened</translation>
    </message>
    <message>
        <source>open.failed</source>
        <translation>“%@” could not be opened: it is no Papyrant library, or it is damaged.</translation>
    </message>
    <message>
        <source>open.notALibrary</source>
        <translation>This folder is not a Papyrant library. Libraries are folders whose name ends in ".papyrant".</translation>
    </message>
    <message>
        <source>open.panelTitle</source>
        <translation>Open Library</translation>
    </message>
    <message>
        <source>panel.choose</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>panel.fileName</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>panel.fileType</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>panel.lookIn</source>
        <translation>Look in:</translation>
    </message>
    <message>
        <source>panel.open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>panel.save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>s.currencyLabel</source>
        <translation>Currency</translation>
    </message>
    <message>
        <source>s.taxRatesAdd</source>
        <translation>Add tax rate</translation>
    </message>
    <message>
        <source>s.taxRatesLabel</source>
        <translation>Tax rates</translation>
    </message>
    <message>
        <source>s.taxRatesPlaceholder</source>
        <translation>Add rate</translation>
    </message>
    <message>
        <source>s.taxRatesRemove</source>
        <translation>Remove tax rate</translation>
    </message>
    <message>
        <source>share.button.tip</source>
        <translation>Share the selected documents</translation>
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
        <translation>Dec</translation>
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
        <translation>Mar</translation>
    </message>
    <message>
        <source>short-May</source>
        <translation>May</translation>
    </message>
    <message>
        <source>short-Nov</source>
        <translation>Nov</translation>
    </message>
    <message>
        <source>short-Oct</source>
        <translation>Oct</translation>
    </message>
    <message>
        <source>short-Sep</source>
        <translation>Sep</translation>
    </message>
    <message>
        <source>support.attach</source>
        <translation>Attach</translation>
    </message>
    <message>
        <source>support.attachments</source>
        <translation>Attachments:</translation>
    </message>
    <message>
        <source>support.buttonOk</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>support.buttonOkWithComment</source>
        <translation>Send with Comment…</translation>
    </message>
    <message>
        <source>support.buttonOkWithCommentBeta</source>
        <translation>Send with Comment…</translation>
    </message>
    <message>
        <source>support.feedback</source>
        <translation>Thank you! Your message has been sent.</translation>
    </message>
    <message>
        <source>support.feedbackError</source>
        <translation>Please describe what you were doing when the problem occurred:

</translation>
    </message>
    <message>
        <source>support.feedbackSupportUrl</source>
        <translation>Your answer:

</translation>
    </message>
    <message>
        <source>support.formTitle</source>
        <translation>Contact Support</translation>
    </message>
    <message>
        <source>support.infoBetaError</source>
        <translation>This test version can send a report of this error to help fix it.

</translation>
    </message>
    <message>
        <source>support.infoError</source>
        <translation>Papyrant can send a report of this error to help fix it. Nothing else leaves your computer.

</translation>
    </message>
    <message>
        <source>support.message</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>support.saveBundle</source>
        <translation>Save Support Bundle…</translation>
    </message>
    <message>
        <source>support.saveFailed</source>
        <translation>The support bundle could not be saved:</translation>
    </message>
    <message>
        <source>support.send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>support.sendFailed</source>
        <translation>The message could not be sent:</translation>
    </message>
    <message>
        <source>support.subject</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <source>support.titleError</source>
        <translation>An error occurred</translation>
    </message>
    <message>
        <source>trash.alertMessage</source>
        <translation>They are removed from this library on every computer. This cannot be undone.</translation>
    </message>
    <message>
        <source>trash.alertMessage.count</source>
        <translation>%@ documents are removed from this library on all computers. This cannot be undone.</translation>
    </message>
    <message>
        <source>trash.alertTitle</source>
        <translation>Delete the documents in the trash permanently?</translation>
    </message>
    <message>
        <source>tree.hideArchived</source>
        <translation>Hide Archived</translation>
    </message>
    <message>
        <source>tree.hideArchived.tip</source>
        <translation>Leaves archived contacts, categories and tags out of the list</translation>
    </message>
    <message>
        <source>tree.nofile</source>
        <translation>Without File</translation>
    </message>
    <message>
        <source>update.fromFolder</source>
        <translation>Started from %1, a copy that no package manager installed: a newer version comes with a newer build of this copy.</translation>
    </message>
    <message>
        <source>update.fromPackage</source>
        <translation>Installed by your system’s package manager (package “%1”): newer versions arrive with the system’s software updates.</translation>
    </message>
    <message>
        <source>update.title</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>update.version</source>
        <translation>%1 %2 (build %3)</translation>
    </message>
    <message numerus="yes">
        <source>%n of the documents you are adding are already in this library.</source>
        <translation>
            <numerusform>%n of the documents you are adding is already in this library.</numerusform>
            <numerusform>%n of the documents you are adding are already in this library.</numerusform>
        </translation>
    </message>
    <message>
        <source>%d</source>
        <translation>%d</translation>
    </message>
    <message>
        <source>Add Tracker</source>
        <translation>Add Tracker</translation>
    </message>
    <message>
        <source>Add tracked folder</source>
        <translation>Add tracked folder</translation>
    </message>
    <message>
        <source>Are you sure you want to delete &quot;%1&quot;?</source>
        <translation>Are you sure you want to delete &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>IBAN</source>
        <translation>IBAN</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>Never ask again</source>
        <translation>Never ask again</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Replace them with the added records, or keep the documents as they are?</source>
        <translation>Replace them with the added records, or keep the documents as they are?</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>The change could not be saved.</source>
        <translation>The change could not be saved.</translation>
    </message>
    <message>
        <source>Would you like to automatically import receipts that are added to this folder?

%@</source>
        <translation>Would you like to automatically import receipts that are added to this folder?

%@</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>ISO: %@</source>
        <translation>ISO: %@</translation>
    </message>
    <message>
        <source>Localized: %@</source>
        <translation>Localized: %@</translation>
    </message>
    <message>
        <source>Year: %@</source>
        <translation>Year: %@</translation>
    </message>
    <message>
        <source>Month: %@</source>
        <translation>Month: %@</translation>
    </message>
    <message>
        <source>Day: %@</source>
        <translation>Day: %@</translation>
    </message>
    <message>
        <source>Week: %@</source>
        <translation>Week: %@</translation>
    </message>
    <message>
        <source>Weekday: %@</source>
        <translation>Weekday: %@</translation>
    </message>
    <message>
        <source>Quarter: %@</source>
        <translation>Quarter: %@</translation>
    </message>
    <message>
        <source>Default: %@</source>
        <translation>Default: %@</translation>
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
        <translation>Long: %@</translation>
    </message>
    <message>
        <source>Short: %@</source>
        <translation>Short: %@</translation>
    </message>
    <message>
        <source>Export File Name</source>
        <translation>Export File Name</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Currency</translation>
    </message>
    <message>
        <source>Tax in %@</source>
        <translation>Tax in %@</translation>
    </message>
    <message>
        <source>Net in %@</source>
        <translation>Net in %@</translation>
    </message>
    <message>
        <source>Amount in %@</source>
        <translation>Amount in %@</translation>
    </message>
    <message>
        <source>Exchange Rate</source>
        <translation>Exchange Rate</translation>
    </message>
    <message>
        <source>Exchange Rate Date</source>
        <translation>Exchange Rate Date</translation>
    </message>
    <message>
        <source>Credit &amp; Debit</source>
        <translation>Credit &amp; Debit</translation>
    </message>
    <message>
        <source>Tax %@%%</source>
        <translation>Tax %@%%</translation>
    </message>
    <message>
        <source>export.doctype.credit</source>
        <translation>Credit</translation>
    </message>
    <message>
        <source>export.doctype.debit</source>
        <translation>Debit</translation>
    </message>
    <message>
        <source>export.doctype.document</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Unassigned</source>
        <translation>Unassigned</translation>
    </message>
    <message>
        <source>Formats</source>
        <translation>Formats</translation>
    </message>
    <message>
        <source>CSV table</source>
        <translation>CSV table</translation>
    </message>
    <message>
        <source>Spreadsheet (Excel)</source>
        <translation>Spreadsheet (Excel)</translation>
    </message>
    <message>
        <source>One sheet</source>
        <translation>One sheet</translation>
    </message>
    <message>
        <source>One sheet per category</source>
        <translation>One sheet per category</translation>
    </message>
    <message>
        <source>One sheet per contact</source>
        <translation>One sheet per contact</translation>
    </message>
    <message>
        <source>JSON file</source>
        <translation>JSON file</translation>
    </message>
    <message>
        <source>PDF documents</source>
        <translation>PDF documents</translation>
    </message>
    <message>
        <source>One file per document</source>
        <translation>One file per document</translation>
    </message>
    <message>
        <source>All in one file</source>
        <translation>All in one file</translation>
    </message>
    <message>
        <source>Formatted with frame and corner texts</source>
        <translation>Formatted with frame and corner texts</translation>
    </message>
    <message>
        <source>Even page counts for two-sided printing</source>
        <translation>Even page counts for two-sided printing</translation>
    </message>
    <message>
        <source>Original files</source>
        <translation>Original files</translation>
    </message>
    <message>
        <source>DATEV archive</source>
        <translation>DATEV archive</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Expenses as negative amounts</source>
        <translation>Expenses as negative amounts</translation>
    </message>
    <message>
        <source>Save as ZIP archive</source>
        <translation>Save as ZIP archive</translation>
    </message>
    <message>
        <source>Columns of the tables</source>
        <translation>Columns of the tables</translation>
    </message>
    <message>
        <source>Drag a column to move it; double-click its name to rename it.</source>
        <translation>Drag a column to move it; double-click its name to rename it.</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>One document is exported.</source>
        <translation>One document is exported.</translation>
    </message>
    <message>
        <source>%@ documents are exported.</source>
        <translation>%@ documents are exported.</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>Double-click to rename, drag to move</source>
        <translation>Double-click to rename, drag to move</translation>
    </message>
    <message>
        <source>Papyrant Export</source>
        <translation>Papyrant Export</translation>
    </message>
    <message>
        <source>ZIP archives</source>
        <translation>ZIP archives</translation>
    </message>
    <message>
        <source>Exporting one document…</source>
        <translation>Exporting one document…</translation>
    </message>
    <message>
        <source>Exporting %@ documents…</source>
        <translation>Exporting %@ documents…</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>Folder creation did fail. Aborting.</source>
        <translation>Folder creation did fail. Aborting.</translation>
    </message>
    <message>
        <source>Sorry, something went wrong creating the ZIP file</source>
        <translation>Sorry, something went wrong creating the ZIP file</translation>
    </message>
    <message>
        <source>The export could not be saved at %@.</source>
        <translation>The export could not be saved at %@.</translation>
    </message>
    <message>
        <source>%@ documents were exported without their PDF:</source>
        <translation>%@ documents were exported without their PDF:</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>list.export</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>list.printFormatted</source>
        <translation>Print Documents Formatted…</translation>
    </message>
    <message>
        <source>menu.export</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>menu.exportLibrary</source>
        <translation>Export Library…</translation>
    </message>
    <message>
        <source>menu.printFormatted</source>
        <translation>Print Documents Formatted…</translation>
    </message>
    <message>
        <source>The documents could not be read.</source>
        <translation>The documents could not be read.</translation>
    </message>
    <message>
        <source>The PDF of the documents could not be made.</source>
        <translation>The PDF of the documents could not be made.</translation>
    </message>
    <message>
        <source>BIC</source>
        <translation>BIC</translation>
    </message>
    <message>
        <source>Banking</source>
        <translation>Banking</translation>
    </message>
    <message>
        <source>Current Date</source>
        <translation>Current Date</translation>
    </message>
    <message>
        <source>Log Filer</source>
        <translation>Log filter</translation>
    </message>
    <message>
        <source>Log lines containing any of these strings will be filtered out</source>
        <translation>Log lines containing any of these strings will be filtered out.</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>No 'file change' trigger</source>
        <translation>No sync when files change</translation>
    </message>
    <message>
        <source>No 'window active' trigger</source>
        <translation>No sync when a window becomes active</translation>
    </message>
    <message>
        <source>No sync timer</source>
        <translation>No periodic sync</translation>
    </message>
    <message>
        <source>Quarter</source>
        <translation>Quarter</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Semester</source>
        <translation>Half year</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Templates</source>
        <translation>Templates</translation>
    </message>
    <message>
        <source>Trimester</source>
        <translation>Four months</translation>
    </message>
    <message>
        <source>g.general</source>
        <translation>General</translation>
    </message>
    <message>
        <source>g.ocr</source>
        <translation>Text Recognition</translation>
    </message>
    <message>
        <source>g.ocr.bestRecognition</source>
        <translation>Accurate recognition (slower)</translation>
    </message>
    <message>
        <source>g.ocr.guessLanguage</source>
        <translation>Detect the language automatically</translation>
    </message>
    <message>
        <source>g.ocr.languageCorrection</source>
        <translation>Correct words with the language’s dictionary</translation>
    </message>
    <message>
        <source>g.ocr.sectionLanguage</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>g.ocr.sectionOptions</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>g.reminder</source>
        <translation>Filing reminders</translation>
    </message>
    <message>
        <source>g.reminder.begin</source>
        <translation>Beginning</translation>
    </message>
    <message>
        <source>g.reminder.description</source>
        <translation>A notification reminds you to file your documents. Changes apply from the next start.</translation>
    </message>
    <message>
        <source>g.reminder.end</source>
        <translation>End</translation>
    </message>
    <message>
        <source>g.reminder.month</source>
        <translation>month</translation>
    </message>
    <message>
        <source>g.reminder.of</source>
        <translation>of each</translation>
    </message>
    <message>
        <source>g.reminder.quarter</source>
        <translation>quarter</translation>
    </message>
    <message>
        <source>g.reminder.week</source>
        <translation>week</translation>
    </message>
    <message>
        <source>g.settingsTitle</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>g.updates</source>
        <translation>Updates:</translation>
    </message>
    <message>
        <source>g.updates.beta</source>
        <translation>Include beta versions</translation>
    </message>
    <message>
        <source>g.updates.check</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>g.updates.description</source>
        <translation>New versions come with your package manager.</translation>
    </message>
    <message>
        <source>g.updates.website</source>
        <translation>Help on the website</translation>
    </message>
    <message>
        <source>menu.librarySettings</source>
        <translation>Library Settings</translation>
    </message>
    <message>
        <source>menu.preferences</source>
        <translation>Preferences…</translation>
    </message>
    <message>
        <source>s.banking</source>
        <translation>Payment Account</translation>
    </message>
    <message>
        <source>s.banking.description</source>
        <translation>The account you pay from. Credit transfers are made out with its holder, IBAN and BIC.</translation>
    </message>
    <message>
        <source>s.banking.name</source>
        <translation>Account holder</translation>
    </message>
    <message>
        <source>s.debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>s.featureDateFormatDMYOption</source>
        <translation>Day before month (31.12.)</translation>
    </message>
    <message>
        <source>s.featureDateFormatMDYLabel</source>
        <translation>Dates</translation>
    </message>
    <message>
        <source>s.featureDateFormatMDYOption</source>
        <translation>Month before day (12/31)</translation>
    </message>
    <message>
        <source>s.featurePagesLabel</source>
        <translation>Pages read for values</translation>
    </message>
    <message>
        <source>s.featureSection</source>
        <translation>Recognition</translation>
    </message>
    <message>
        <source>s.financialYearDay</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>s.financialYearLabel</source>
        <translation>Financial year starts</translation>
    </message>
    <message>
        <source>s.financialYearMonth</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>s.general</source>
        <translation>General</translation>
    </message>
    <message>
        <source>s.journalLabel</source>
        <translation>Journal period</translation>
    </message>
    <message>
        <source>s.journalPerWeek</source>
        <translation>Week</translation>
    </message>
    <message>
        <source>s.library.title</source>
        <translation>Library Settings</translation>
    </message>
    <message>
        <source>s.observedFolders</source>
        <translation>Observed Folders on This Computer</translation>
    </message>
    <message>
        <source>s.observedFoldersAdd</source>
        <translation>Add Folder…</translation>
    </message>
    <message>
        <source>s.observedFoldersHelp</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>s.observedFoldersHelpURL</source>
        <translation>https://papyrant.quenby.de/help?ref=papyrant#observed-folders</translation>
    </message>
    <message>
        <source>s.observedFoldersInfo</source>
        <translation>Files that appear in these folders are imported into the library. Each computer has its own folders.</translation>
    </message>
    <message>
        <source>s.observedFoldersRemove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>s.paymentDateSignificant</source>
        <translation>The payment date decides the period</translation>
    </message>
    <message>
        <source>s.props</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>s.referenceCountInvalid</source>
        <translation>Enter a whole number, such as 42.</translation>
    </message>
    <message>
        <source>s.referenceCountLabel</source>
        <translation>Counter</translation>
    </message>
    <message>
        <source>s.referenceSection</source>
        <translation>Reference Numbers</translation>
    </message>
    <message>
        <source>s.taxRatesInvalid</source>
        <translation>Enter a rate above 0 and up to 100, such as 19 or 7,5.</translation>
    </message>
    <message>
        <source>s.templateBankReason</source>
        <translation>Transfer reason</translation>
    </message>
    <message>
        <source>s.templateExport</source>
        <translation>Exported file name</translation>
    </message>
    <message>
        <source>s.templatePDFBottomLeft</source>
        <translation>PDF bottom left</translation>
    </message>
    <message>
        <source>s.templatePDFBottomRight</source>
        <translation>PDF bottom right</translation>
    </message>
    <message>
        <source>s.templatePDFTopLeft</source>
        <translation>PDF top left</translation>
    </message>
    <message>
        <source>s.templatePDFTopRight</source>
        <translation>PDF top right</translation>
    </message>
    <message>
        <source>s.templateReference</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>s.templateReset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>s.templateResetTip</source>
        <translation>Restore the template a new library starts with</translation>
    </message>
    <message>
        <source>s.templateTokens</source>
        <translation>Fields</translation>
    </message>
    <message>
        <source>export.sum.withoutRate</source>
        <translation>Documents without an exchange rate, not in the sums: %@</translation>
    </message>
    <message>
        <source>report.columnsNotShown</source>
        <translation>Columns without room on the page, not shown: %@</translation>
    </message>
    <message>
        <source>dashboard.withoutRate</source>
        <translation>Not in the sums (no exchange rate): %@</translation>
    </message>
    <message>
        <source>report.page</source>
        <translation>Page %@</translation>
    </message>
    <message>
        <source>print.busy</source>
        <translation>Preparing the pages…</translation>
    </message>
    <message>
        <source>report.title</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>report.titlePlaceholder</source>
        <translation>No title</translation>
    </message>
    <message>
        <source>report.titleLabel</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>report.sum</source>
        <translation>Sum row</translation>
    </message>
    <message>
        <source>report.sign</source>
        <translation>Signed amounts (expenses negative)</translation>
    </message>
    <message>
        <source>report.landscape</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>report.attach</source>
        <translation>Attach the documents' PDFs</translation>
    </message>
    <message>
        <source>report.attachFormatted</source>
        <translation>As formatted pages</translation>
    </message>
    <message>
        <source>report.columns</source>
        <translation>Columns:</translation>
    </message>
    <message>
        <source>report.print</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>report.savePdf</source>
        <translation>Save as PDF…</translation>
    </message>
    <message>
        <source>report.save</source>
        <translation>Save Report as PDF</translation>
    </message>
    <message>
        <source>report.fileName</source>
        <translation>Tabrino.pdf</translation>
    </message>
    <message>
        <source>report.jobTitle</source>
        <translation>Tabrino Report</translation>
    </message>
    <message numerus="yes">
        <source>report.pages</source>
        <translation>
            <numerusform>%n page</numerusform>
            <numerusform>%n pages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>report.pagesSoFar</source>
        <translation>
            <numerusform>%n page so far…</numerusform>
            <numerusform>%n pages so far…</numerusform>
        </translation>
    </message>
    <message>
        <source>print.jobTitle</source>
        <translation>Tabrino Documents</translation>
    </message>
    <message>
        <source>list.report</source>
        <translation>Report…</translation>
    </message>
    <message>
        <source>list.share</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Report...</source>
        <translation>Report…</translation>
    </message>
    <message>
        <source>Print Documents...</source>
        <translation>Print Documents…</translation>
    </message>
    <message>
        <source>Print Documents Formatted...</source>
        <translation>Print Documents Formatted…</translation>
    </message>
    <message>
        <source>share.email</source>
        <translation>Send by E-Mail…</translation>
    </message>
    <message>
        <source>share.openWith</source>
        <translation>Open With…</translation>
    </message>
    <message>
        <source>share.copy</source>
        <translation>Copy Files</translation>
    </message>
    <message>
        <source>No documents to share</source>
        <translation>No documents to share</translation>
    </message>
    <message>
        <source>Please select documents to share.</source>
        <translation>Please select documents to share.</translation>
    </message>
    <message>
        <source>list.print</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>menu.report</source>
        <translation>Report…</translation>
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
        <translation>Add filter string</translation>
    </message>
    <message>
        <source>s.templateTooltip</source>
        <translation>Drag fields into a template, or copy and paste them; click a field to choose its format.</translation>
    </message>
    <message>
        <source>menu.importFromScanner</source>
        <translation>Import from Scanner…</translation>
    </message>
    <message>
        <source>menu.importFromScannerWithFileMode</source>
        <translation>Import from Scanner as File…</translation>
    </message>
    <message>
        <source>scanner.title</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>scanner.info</source>
        <translation>Every scanned page and every imported picture becomes a document of the open library.</translation>
    </message>
    <message>
        <source>scanner.devices</source>
        <translation>Scanners and Cameras</translation>
    </message>
    <message>
        <source>scanner.chooseDevice</source>
        <translation>Choose a scanner or camera in the list.</translation>
    </message>
    <message>
        <source>scanner.allSettings</source>
        <translation>Show all settings</translation>
    </message>
    <message>
        <source>scanner.fileType</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>scanner.folder</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>scanner.chooseFolder</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>scanner.noPreview</source>
        <translation>Press Preview to see the whole area.</translation>
    </message>
    <message>
        <source>scanner.stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>scanner.preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>scanner.scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>scanner.importPicture</source>
        <translation>Import Picture</translation>
    </message>
    <message>
        <source>scanner.opening</source>
        <translation>Opening the device…</translation>
    </message>
    <message>
        <source>scanner.openFailed</source>
        <translation>The device could not be opened: %1</translation>
    </message>
    <message>
        <source>scanner.settingFailed</source>
        <translation>The setting %1 was not taken: %2</translation>
    </message>
    <message>
        <source>scanner.scanning</source>
        <translation>Scanning…</translation>
    </message>
    <message>
        <source>scanner.failed</source>
        <translation>The scan failed: %1</translation>
    </message>
    <message>
        <source>scanner.cancelled</source>
        <translation>The scan was stopped.</translation>
    </message>
    <message>
        <source>scanner.writeFailed</source>
        <translation>The scan could not be written to %1.</translation>
    </message>
    <message>
        <source>Scanner busy</source>
        <translation>Scanner busy</translation>
    </message>
    <message>
        <source>Interrupt the current scanner task and close window?</source>
        <translation>Interrupt the current scanner task and close window?</translation>
        <source>Migrate old library?</source>
        <translation>Migrate old library?</translation>
    </message>
    <message>
        <source>Found an old library, do you want to migrate it?
If you choose to migrate, you will have to choose a new location for the library.

Be aware that the process may take some time and UI may freeze for some seconds.</source>
        <translation>Found an old library, do you want to migrate it?
If you choose to migrate, you will have to choose a new location for the library.

Be aware that the process may take some time and UI may freeze for some seconds.</translation>
    </message>
    <message>
        <source>Migrate and choose new location</source>
        <translation>Migrate and choose new location</translation>
    </message>
    <message>
        <source>The old library could not be migrated.</source>
        <translation>The old library could not be migrated.</translation>
    </message>
    <message>
        <source>No place was chosen for the new library.</source>
        <translation>No place was chosen for the new library.</translation>
    </message>
    <message>
        <source>The new library cannot be placed in the old library.</source>
        <translation>The new library cannot be placed in the old library.</translation>
    </message>
    <message>
        <source>The new library cannot replace the folder that holds the old library.</source>
        <translation>The new library cannot replace the folder that holds the old library.</translation>
    </message>
    <message>
        <source>Note for the imported documents</source>
        <translation>Note for the imported documents</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>Papyrant</source>
        <translation>Papyrant</translation>
    </message>
    <message>
        <source>The documents could not be sent to Papyrant.</source>
        <translation>The documents could not be sent to Papyrant.</translation>
    </message>
    <message>
        <source>These items were not sent to Papyrant:</source>
        <translation>These items were not sent to Papyrant:</translation>
    </message>
    <message>
        <source>The file “%@” couldn’t be opened.</source>
        <translation>The file “%@” couldn’t be opened.</translation>
    </message>
    <message>
        <source>An item could not be read.</source>
        <translation>An item could not be read.</translation>
    </message>
    <message>
        <source>Failed to create temporary folder</source>
        <translation>Failed to create temporary folder</translation>
    </message>
    <message>
        <source>Failed to create temp directory: %@</source>
        <translation>Failed to create temp directory: %@</translation>
    </message>
    <message>
        <source>Failed to create files directory: %@</source>
        <translation>Failed to create files directory: %@</translation>
    </message>
    <message>
        <source>Info.plist could not be written: %@</source>
        <translation>Info.plist could not be written: %@</translation>
    </message>
    <message>
        <source>Papyrant is not installed for this user: there is no desktop entry "%@.desktop". Install Papyrant, then send again.</source>
        <translation>Papyrant is not installed for this user: there is no desktop entry "%@.desktop". Install Papyrant, then send again.</translation>
    </message>
    <message>
        <source>Failed to open folder: %@</source>
        <translation>Failed to open folder: %@</translation>
    </message>
    <message>
        <source>Usage: papyrant-share [FILE|URL]…</source>
        <translation>Usage: papyrant-share [FILE|URL]…</translation>
    </message>
    <message>
        <source>Sends files and web addresses to Papyrant, with a note.</source>
        <translation>Sends files and web addresses to Papyrant, with a note.</translation>
    </message>
    <message>
        <source>neither a file nor a web address: %@</source>
        <translation>neither a file nor a web address: %@</translation>
    </message>
</context>
</TS>
