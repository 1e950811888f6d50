/*
 * A modal dialog that writes the log out as a text file, to a printer or a PDF file, or as a new
 * log file. The constructor builds the controls, restores the last kind, printer and typed name
 * from the settings, and calls rgrAusgClick so that the enabled controls and the file list match
 * the kind. OK checks the target, stores the choices, then runs WriteLog on this thread. The
 * progress callback pumps events, so Cancel can only raise cancel_, which the callback hands back
 * to the engine. Tell reports the result and the dialog closes.
 */
#include "gui/log/Q5DruF.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "common/TextFormat.h"
#include "common/TextIds.h"
#include "common/TextTable.h"
#include "gui/common/Dialogs.h"
#include "gui/common/Form.h"
#include "gui/common/QtText.h"
#include "gui/log/PrinterCanvas.h"
#include "interpret/LineGenerator.h"
#include "print/PainterCanvas.h"

namespace vadrix {

namespace {

constexpr int kHelpContext = 1100;
constexpr int kWidth = 440;

// The log-file kind always takes its own mask; the other kinds take the PDF mask only when PDF is
// chosen. A plain printer gets "*.txt", though its list is disabled then.
const char* FileMask(OutputKind kind, bool pdf) {
    if (kind == OutputKind::kLogFile) return "*.lg8";
    return pdf ? "*.pdf" : "*.txt";
}

// An editable list made editable at once: its line edit then follows it in the focus chain,
// and Tab can move the two together.
QComboBox* NewFileList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

// The file dialog's filter and default extension of the kind.
FileDialogTexts BrowseTexts(OutputKind kind, bool pdf) {
    if (kind == OutputKind::kLogFile)
        return {txt::kOutputCaption, txt::kLogFilter, txt::kLogDefaultExt};
    if (pdf) return {txt::kOutputCaption, txt::kPdfFilter, txt::kPdfDefaultExt};
    return {txt::kOutputCaption, txt::kTextFileFilter, txt::kTextDefaultExt};
}

}  // namespace

// form_ takes stbrDruk_, which the class declares before it, so the status bar already exists when
// the form is built from the initializer list.
TfmDruk::TfmDruk(Context& ctx, Dialogs& dialogs, const Descriptions* descriptions,
                 QWidget* mainWindow)
    : QDialog(mainWindow),
      ctx_(ctx),
      dialogs_(dialogs),
      descriptions_(descriptions),
      pcbDruk_(new QComboBox(this)),
      fcbFile_(NewFileList(this)),
      btnBrowse_(new QPushButton(QTxt(ctx, txt::kOutputBrowse), this)),
      prbrDruk_(new QProgressBar(this)),
      lblHinweis_(new QLabel(this)),
      stbrDruk_(new QStatusBar(this)),
      form_(new EditorForm(ctx, this, stbrDruk_)) {
    setObjectName("TfmDruk");
    setWindowTitle(QTxt(ctx_, txt::kOutputCaption));
    lblHinweis_->setObjectName("lblHinweis");
    lblHinweis_->setText(QTxt(ctx_, txt::kOutputNote1) + '\n' + QTxt(ctx_, txt::kOutputNote2) +
                         '\n' + QTxt(ctx_, txt::kOutputNote3));

    auto* rgrAusg = new QGroupBox(QTxt(ctx_, txt::kOutputKindLabel), this);
    rgrAusg->setObjectName("rgrAusg");
    auto* group = new QButtonGroup(this);
    auto* kindColumn = new QVBoxLayout(rgrAusg);
    const std::vector<std::string> items = ParseCommaText(ctx_.Txt(txt::kOutputKindItems));
    // Exactly three buttons are made whatever the comma text holds; missing items leave a button
    // without a label. The button id is the OutputKind value, which Kind and KindButton rely on.
    for (int i = 0; i < 3; ++i) {
        kinds_[i] = new QRadioButton(
            i < static_cast<int>(items.size()) ? FromCp1252(items[i]) : QString(), rgrAusg);
        kinds_[i]->setObjectName(QStringLiteral("rgrAusg%1").arg(i));
        group->addButton(kinds_[i], i);
        kindColumn->addWidget(kinds_[i]);
        form_->AddControl(kinds_[i], txt::kOutputKindHint);
    }
    connect(group, &QButtonGroup::idClicked, this, [this] { rgrAusgClick(); });

    pcbDruk_->setObjectName("pcbDruk");
    // The PDF entry is added after all printers, so it is always the last item; PdfEntry returns
    // count() - 1 on that basis.
    pcbDruk_->addItems(QPrinterInfo::availablePrinterNames());
    pcbDruk_->addItem(QTxt(ctx_, txt::kPrintToPdf));
    // Picking the PDF entry or leaving it switches the file field on or off, so the same refresh
    // as a kind click runs.
    connect(pcbDruk_, &QComboBox::currentIndexChanged, this, [this] { rgrAusgClick(); });
    form_->AddControl(pcbDruk_, txt::kPrinterHint);
    fcbFile_->setObjectName("fcbFile");
    form_->AddControl(fcbFile_, txt::kFileHint);
    btnBrowse_->setObjectName("btnBrowse");
    btnBrowse_->setAutoDefault(false);
    connect(btnBrowse_, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    form_->AddControl(btnBrowse_, txt::kOutputBrowseHint);

    auto* fields = new QGridLayout;
    auto* printerLabel = new QLabel(QTxt(ctx_, txt::kPrinterLabel), this);
    auto* fileLabel = new QLabel(QTxt(ctx_, txt::kFileLabel), this);
    printerLabel->setBuddy(pcbDruk_);
    fileLabel->setBuddy(fcbFile_);
    fields->addWidget(printerLabel, 0, 0);
    fields->addWidget(pcbDruk_, 0, 1);
    fields->addWidget(fileLabel, 1, 0);
    fields->addWidget(fcbFile_, 1, 1);
    fields->addWidget(btnBrowse_, 1, 2);
    fields->setColumnStretch(1, 1);

    prbrDruk_->setObjectName("prbrDruk");
    prbrDruk_->setRange(0, 100);
    prbrDruk_->hide();

    auto* root = new QVBoxLayout(this);
    root->addWidget(lblHinweis_);
    root->addWidget(rgrAusg);
    root->addLayout(fields);
    root->addWidget(prbrDruk_);
    const DialogButtons buttons =
        AddDialogButtons(*this, *root, stbrDruk_, ctx_, txt::kButtonOk, kHelpContext);
    btnOK_ = buttons.ok;
    btnAbbr_ = buttons.cancel;
    btnHelp_ = buttons.help;
    // Every connection from these two buttons to the dialog is dropped first, so a click reaches
    // only the handlers connected below.
    disconnect(btnOK_, nullptr, this, nullptr);
    disconnect(btnAbbr_, nullptr, this, nullptr);
    connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr_, &QPushButton::clicked, this, [this] { btnAbbrClick(); });

    // Stored values are clamped to the controls: a PrintKind of 5 gives 2. With a stored
    // PrintSelection1 of 3 and one printer, count() is 2 and index 1 is chosen, which is the PDF
    // entry.
    const int kind = std::clamp(ctx_.settings.PrintKind, 0, 2);
    kinds_[kind]->setChecked(true);
    pcbDruk_->setCurrentIndex(std::clamp(ctx_.settings.PrintSelection1, 0, pcbDruk_->count() - 1));
    // setChecked does not emit idClicked, so the refresh is called by hand. The stored name is set
    // afterwards, so FillFileList keeps it as the typed text.
    rgrAusgClick();
    fcbFile_->setEditText(QString::fromStdString(StoredFileName(ctx_.settings.OutputFileName)));
    resize(kWidth, sizeHint().height());
    move(EditorPosition(mainWindow, kWidth));
}

QRadioButton* TfmDruk::KindButton(OutputKind kind) const {
    return kinds_[static_cast<int>(kind)];
}

int TfmDruk::PdfEntry() const {
    return pcbDruk_->count() - 1;
}

OutputKind TfmDruk::Kind() const {
    for (int i = 0; i < 3; ++i)
        if (kinds_[i]->isChecked()) return static_cast<OutputKind>(i);
    // With no button checked the text file kind is assumed.
    return OutputKind::kTextFile;
}

// The PDF entry counts only while the printer kind is checked.
bool TfmDruk::PdfChosen() const {
    return Kind() == OutputKind::kPrinter && pcbDruk_->currentIndex() == PdfEntry();
}

// The kind decides which choices apply and which files the list offers.
void TfmDruk::rgrAusgClick() {
    const OutputKind kind = Kind();
    pcbDruk_->setEnabled(kind == OutputKind::kPrinter);
    // The file field is live for the two file kinds and for PDF output, but never for a real
    // printer.
    fcbFile_->setEnabled(kind != OutputKind::kPrinter || PdfChosen());
    btnBrowse_->setEnabled(fcbFile_->isEnabled());
    FillFileList();
}

// The entries of the data directory that match the kind's mask; the typed name stays.
void TfmDruk::FillFileList() {
    const QString typed = fcbFile_->currentText();
    const QDir dir(QString::fromStdString(ctx_.run.DataDirectory.string()));
    // The typed text is saved before clear() and put back afterwards, so a change of kind never
    // loses the name.
    fcbFile_->clear();
    fcbFile_->addItems(dir.entryList({FileMask(Kind(), PdfChosen())}, QDir::Files, QDir::Name));
    fcbFile_->setEditText(typed);
}

// The typed name as the output's file: in the data directory when it has no folder, with
// the extension of its kind.
std::optional<std::filesystem::path> TfmDruk::TargetName() const {
    const std::string typed = fcbFile_->currentText().trimmed().toStdString();
    // A name that is empty once trimmed gives no target; btnOKClick then puts the focus on the
    // field.
    if (typed.empty()) return std::nullopt;
    if (!PdfChosen()) return OutputTargetName(ctx_, typed, Kind());
    // A PDF name is resolved here. For example, "report" becomes DataDirectory/report.pdf, and
    // "x.pdf" with no folder becomes DataDirectory/x.pdf.
    std::filesystem::path name = typed;
    if (!name.has_parent_path()) name = ctx_.run.DataDirectory / name;
    if (!name.has_extension()) name += ".pdf";
    return name;
}

void TfmDruk::btnOKClick() {
    std::optional<std::filesystem::path> target;
    // A real printer needs no file, so the target stays empty and Run and Tell get an empty path.
    if (Kind() != OutputKind::kPrinter || PdfChosen()) {
        target = TargetName();
        if (!target) {
            fcbFile_->setFocus();
            return;
        }
        if (IsLiveLogFile(ctx_, *target)) {
            ctx_.ui.ShowMessage(ctx_.Txt(txt::kOutputIsLiveLog), MessageKind::kError,
                                MessageButtons::kOk);
            return;
        }
    }
    // The choices are stored before the output runs, so they are kept even when it is cancelled or
    // fails.
    StoreChoices();
    stbrDruk_->showMessage(QTxt(ctx_, txt::kOutputRunning));
    // Only Cancel stays usable during the run; it raises cancel_ for the progress callback to
    // return.
    btnOK_->hide();
    btnHelp_->hide();
    prbrDruk_->setValue(0);
    prbrDruk_->show();
    cancel_ = false;
    running_ = true;
    // Run blocks until the output ends. running_ tells btnAbbrClick during that time to raise
    // cancel_ rather than close the dialog.
    result_ = Run(target.value_or(std::filesystem::path()));
    running_ = false;
    if (*result_ == OutputResult::kDone) prbrDruk_->setValue(100);
    Tell(*result_, target.value_or(std::filesystem::path()));
    // The dialog closes whatever the result; Result() keeps how it ended.
    accept();
}

// The file dialog starts at the name the field holds, in the data directory without one.
void TfmDruk::btnBrowseClick() {
    const std::optional<std::filesystem::path> typed = TargetName();
    // With an empty field the dialog starts in the data directory; otherwise it starts at the
    // resolved name.
    const auto file = dialogs_.SaveFile(BrowseTexts(Kind(), PdfChosen()),
                                        typed ? *typed : ctx_.run.DataDirectory);
    if (!file) return;
    fcbFile_->setEditText(QString::fromStdString(file->string()));
    fcbFile_->setFocus(Qt::OtherFocusReason);
}

OutputResult TfmDruk::Run(const std::filesystem::path& target) {
    OutputOptions options;
    options.interpret = SettingsFromLog(ctx_);
    options.descriptions = descriptions_;
    options.onlineDisplay = ctx_.settings.OnlineDisplay != 0;
    options.progress = [this](int percent) { return Progress(percent); };
    // The canvas is owned here and outlives WriteLog. It stays null for the two file kinds, so
    // options.printer is null then.
    std::unique_ptr<PainterCanvas> canvas;
    if (PdfChosen())
        canvas = std::make_unique<PdfCanvas>(QString::fromStdString(target.string()));
    else if (Kind() == OutputKind::kPrinter)
        canvas = std::make_unique<PrinterCanvas>(pcbDruk_->currentText());
    options.printer = canvas.get();
    // PDF output goes to WriteLog as the printer kind, drawn on the PdfCanvas.
    const OutputKind kind = canvas ? OutputKind::kPrinter : Kind();
    return WriteLog(ctx_, target, kind, options);
}

// The dialog's own events (the cancel button, repaints) pass here, whatever loop the engine
// runs on.
bool TfmDruk::Progress(int percent) {
    // The bar is set only on a change of percent. processEvents may run btnAbbrClick, whose
    // cancel_ is returned at once.
    if (prbrDruk_->value() != percent) prbrDruk_->setValue(percent);
    QCoreApplication::processEvents();
    return cancel_;
}

// A file written whole is named, so that it can be found; cancelled output keeps its end
// text; a failure is told.
void TfmDruk::Tell(OutputResult r, const std::filesystem::path& target) {
    // An empty target means a real printer: it has no file to name, and none of its results other
    // than a failure is told.
    if (r == OutputResult::kDone && !target.empty()) {
        const std::string where = Utf8ToCp1252(target.string());
        ctx_.ui.ShowMessage(FormatText(ctx_.Txt(txt::kOutputWritten), {FmtArg(where)}),
                            MessageKind::kInformation, MessageButtons::kOk);
        return;
    }
    // Any result other than the two failures (a cancel, for instance) ends without a message.
    if (r != OutputResult::kTargetFailed && r != OutputResult::kWriteFailed) return;
    const int text =
        PdfChosen() || Kind() != OutputKind::kPrinter ? txt::kFileWriteFailed : txt::kPrintFailed;
    ctx_.ui.ShowMessage(ctx_.Txt(text), MessageKind::kError, MessageButtons::kOk);
}

void TfmDruk::StoreChoices() {
    ctx_.settings.PrintKind = static_cast<int>(Kind());
    ctx_.settings.PrintSelection1 = pcbDruk_->currentIndex();
    // The name as typed: the list's entries change with the kind and the folder's files.
    StoreTypedName(ctx_.settings.OutputFileName, fcbFile_->currentText().trimmed().toStdString());
}

void TfmDruk::btnAbbrClick() {
    // During the output, Cancel only raises the flag; the dialog closes when btnOKClick accepts
    // after Run returns.
    if (running_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

// Escape and the window's close button cancel a running output rather than leave it.
void TfmDruk::reject() {
    btnAbbrClick();
}

void ShowOutputDialog(Context& ctx, Dialogs& dialogs, const Descriptions* descriptions,
                      QWidget* mainWindow) {
    // exec blocks until the dialog ends; the dialog lives on the stack and goes away when this
    // function returns.
    TfmDruk dialog(ctx, dialogs, descriptions, mainWindow);
    dialog.exec();
}

}  // namespace vadrix
