/*
 * TfmSeLi edits one send list slot in its own top-level window, which stays on top and deletes
 * itself when closed. It works on working_, a copy taken with BeginListEdit. The header fields and
 * the SendListModel grid both change that copy, and only Store (reached from OK, Send and Save)
 * writes it into the slot and calls onStored. The grid commands change working_ through the row
 * text functions and then reset the model. Escape compares the copy with the stored list and asks
 * before discarding a difference.
 */
#include "gui/editors/Q5SLiF.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/TextIds.h"
#include "editors/EditorSession.h"
#include "editors/SendControl.h"
#include "editors/SendListRows.h"
#include "editors/SendTextFile.h"
#include "gui/common/Dialogs.h"
#include "gui/common/Help.h"
#include "gui/common/QtText.h"
#include "gui/editors/EditorForm.h"
#include "gui/editors/Q5TypF.h"
#include "gui/editors/SendListGrid.h"

namespace vadrix {

namespace {

constexpr int kHelpContext = 5200;
constexpr int kMinWidth = 320;
constexpr int kMaxWidth = 520;
constexpr int kMinHeight = 240;
constexpr int kHeight = 620;
// The last width is unused: BuildControls sizes every column but the last, which stretches.
constexpr int kColumnWidths[grid_col::kCount] = {40, 34, 48, 30, 30, 50, 0};
// The hint of each grid column; the information column's follows the row's type.
constexpr int kColumnHints[grid_col::kCount] = {
    txt::kGeneralHint, txt::kGeneralHint,   txt::kGridTypeHint,      txt::kGridDataKindHint,
    txt::kSystemHint,  txt::kGridTelNoHint, txt::kGridInfoHintSuffix};

}  // namespace

// With no parent it is a separate window; only its position depends on the main window.
// BuildControls must come before ApplyTexts, which sets texts on the widgets it creates, and
// FillForm comes last.
TfmSeLi::TfmSeLi(Context& ctx, Dialogs& dialogs, QWidget* mainWindow, int slot, int handle)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      ctx_(ctx),
      dialogs_(dialogs),
      slot_(slot),
      handle_(handle),
      working_(BeginListEdit(ctx, slot)) {
    setObjectName("TfmSeLi");
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    ApplyTexts();
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumWidth(kMaxWidth);
    resize(kMaxWidth, kHeight);
    move(EditorPosition(mainWindow, kMaxWidth));
    FillForm();
}

TfmSeLi::~TfmSeLi() {
    // Clears the form's callbacks that capture this, so none of them calls into the window while
    // its children are torn down.
    form_->onEscape = nullptr;
    form_->keepsEnter = nullptr;
}

void TfmSeLi::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    root->addLayout(grid);
    stbrSeLi_ = new QStatusBar(this);
    form_ = new EditorForm(ctx_, this, stbrSeLi_);
    form_->onEscape = [this] { Escape(); };
    // Only the grid answers true, so Enter is left to the grid.
    form_->keepsEnter = [this](QWidget* w) { return w == tbObj_; };

    head_ = std::make_unique<SendHeaderFields>(ctx_, this, true);
    SendHeaderFields& h = *head_;
    LayOutHeader(*grid, h);
    // Rows 4 and 5 add the list-only fields after the common header layout.
    grid->addWidget(h.sfAnzO->label, 4, 2);
    grid->addWidget(h.sfAnzO, 4, 3);
    grid->addWidget(h.sfWZt->label, 5, 0);
    grid->addWidget(h.sfWZt, 5, 1);
    grid->addWidget(h.lblStNr, 5, 2);
    grid->addWidget(h.cbStNr, 5, 3);
    connect(h.sfSend, &EntryField::accepted, this, [this] {
        // Stored as twice the entered number, with a missing value counting as 1: entering 5
        // stores 10. The station box is then refilled for the new value.
        working_.Head.Send = 2 * FieldNumber(*head_->sfSend).value_or(1);
        head_->FillStations(working_.Head);
    });

    tbObj_ = new SendGrid(ctx_, this);
    tbObj_->setObjectName("tbObj");
    model_ = new SendListModel(ctx_, working_, tbObj_);
    tbObj_->setModel(model_);
    // Every column but the last gets a fixed width; the last one stretches.
    for (int c = 0; c < grid_col::kCount - 1; ++c)
        tbObj_->horizontalHeader()->resizeSection(c, kColumnWidths[c]);
    tbObj_->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(tbObj_, 1);
    connect(tbObj_, &SendGrid::cellEntered, this, &TfmSeLi::GridCellEntered);
    connect(tbObj_, &SendGrid::rightClicked, this, &TfmSeLi::GridRightClick);
    connect(tbObj_, &SendGrid::escapePressed, this, &TfmSeLi::Escape);

    root->addSpacing(16);
    buttons_ = std::make_unique<EditorButtons>(this, root);
    root->addWidget(stbrSeLi_);
    connect(buttons_->btnSend, &QPushButton::clicked, this, &TfmSeLi::btnSendClick);
    connect(buttons_->btnOK, &QPushButton::clicked, this, &TfmSeLi::btnOkClick);
    connect(buttons_->btnHelp, &QPushButton::clicked, this,
            [this] { OpenHelp(ctx_, kHelpContext); });
    connect(buttons_->miLoad, &QAction::triggered, this, &TfmSeLi::miLoadClick);
    connect(buttons_->miSave, &QAction::triggered, this, &TfmSeLi::miSaveClick);

    // The grid's commands, on its keys and in its pop-up menu.
    pmEdit_ = new QMenu(this);
    // Each command is in the pop-up menu and is added to the grid with a widget shortcut, so its
    // key works only while the grid has focus.
    auto gridAction = [this](const char* name, QKeySequence key, void (TfmSeLi::*slot)()) {
        QAction* a = pmEdit_->addAction(QString(), this, slot);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        tbObj_->addAction(a);
        return a;
    };
    miCut_ = gridAction("miCut", QKeySequence::Cut, &TfmSeLi::Cut);
    miCopy_ = gridAction("miCopy", QKeySequence::Copy, &TfmSeLi::Copy);
    miPaste_ = gridAction("miPaste", QKeySequence::Paste, &TfmSeLi::Paste);
    pmEdit_->addSeparator();
    miInsert_ = gridAction("miInsert", QKeySequence(Qt::Key_Insert), &TfmSeLi::InsertRow);
    miDelete_ =
        gridAction("miDelete", QKeySequence(Qt::CTRL | Qt::Key_Delete), &TfmSeLi::DeleteRows);
    connect(pmEdit_, &QMenu::aboutToShow, this, &TfmSeLi::pmEditPopup);
    // F12 asks for the type picker, also while the main window's filter has given it up.
    auto* f12 =
        new QShortcut(QKeySequence(Qt::Key_F12), tbObj_, nullptr, nullptr, Qt::WidgetShortcut);
    // Only single-row use on the type column gets through OpenTypePicker's checks.
    connect(f12, &QShortcut::activated, this, &TfmSeLi::OpenTypePicker);

    std::vector<QWidget*> order = h.Controls();
    for (QWidget* w :
         std::initializer_list<QWidget*>{h.cbStNr, tbObj_, buttons_->btnSend, buttons_->btnOK,
                                         buttons_->btnAbbr, buttons_->btnHelp})
        order.push_back(w);
    // Links each control to the next in tab order; the i + 1 test also covers an empty list.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
    for (QWidget* w : order) form_->AddControl(w, txt::kGeneralHint);
}

void TfmSeLi::ApplyTexts() {
    setWindowTitle(QTxt(ctx_, txt::kSendListName) + QString::number(slot_) +
                   QTxt(ctx_, txt::kEditorCaptionSuffix));
    head_->ApplyTexts(*form_);
    // Makes the grid fetch its column titles again in the current language.
    model_->headerDataChanged(Qt::Horizontal, 0, grid_col::kCount - 1);
    buttons_->ApplyTexts(ctx_, txt::kListLoad, txt::kListSave);
    miCut_->setText(QTxt(ctx_, txt::kMenuCut));
    miCopy_->setText(QTxt(ctx_, txt::kMenuCopy));
    miPaste_->setText(QTxt(ctx_, txt::kMenuPaste));
    miInsert_->setText(QTxt(ctx_, txt::kMenuInsertRow));
    miDelete_->setText(QTxt(ctx_, txt::kMenuDeleteRows));
    // Clears the last hinted cell, so the next cell entered shows its hint again in the new texts.
    lastHintRow_ = lastHintColumn_ = -1;
}

void TfmSeLi::FillForm() {
    // filledHead_ is the header as stored. headAsFilled_ is what the fields give back right after
    // filling. ReadForm compares against the second to tell whether anything was touched.
    filledHead_ = working_.Head;
    head_->Fill(working_.Head);
    head_->FillStations(working_.Head);
    model_->Reset();
    for (const QPointer<QWidget>& w : form_->Controls())
        if (auto* f = qobject_cast<EntryField*>(w.data())) f->Validate(false);
    headAsFilled_ = working_.Head;
    head_->Read(headAsFilled_);
}

void TfmSeLi::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets the focus and the grid cell; later shows keep the user's place.
    if (!firstShow_) return;
    firstShow_ = false;
    form_->FocusControl(working_.Head.FocusIndex);
    // CurRow and CurCol are 1-based and start from column 1 at least; a stored row of 0 selects
    // grid row 0.
    tbObj_->SetActiveCell(std::max(working_.CurRow, 1) - 1, std::max(working_.CurCol, 1));
}

void TfmSeLi::ReadForm() {
    const QModelIndex at = tbObj_->currentIndex();
    if (at.isValid()) {
        // The grid position is saved 1-based, and column 0 is never saved.
        working_.CurRow = at.row() + 1;
        working_.CurCol = std::max(at.column(), 1);
    }
    TSendHeader read = working_.Head;
    read.FocusIndex = form_->FocusIndex();
    head_->Read(read);
    // Header fields that read as they did when they were filled were not touched: the header
    // they were filled from stands, also where they cannot show it (a station index past the
    // list).
    TSendHeader asFilled = headAsFilled_;
    asFilled.NotifyWindow = read.NotifyWindow;  // not a field of the form
    // For example, a station index past the list reads back as another value, and so does the
    // unchanged header read; keeping filledHead_ preserves the stored index.
    if (SameHeader(read, asFilled)) {
        const TSendHeader fromForm = read;
        read = filledHead_;
        read.FocusIndex = fromForm.FocusIndex;
        read.NotifyWindow = fromForm.NotifyWindow;
    }
    working_.Head = read;
}

bool TfmSeLi::Validate() {
    // A pending cell edit must end before the fields are checked; if it fails, the && skips the
    // field check.
    return tbObj_->EndEdit() && form_->AllValid();
}

bool TfmSeLi::Store() {
    ReadForm();
    StoreList(ctx_, slot_, working_);
    if (onStored) onStored(slot_);
    // Always true; nothing here reports a failed store.
    return true;
}

void TfmSeLi::btnOkClick() {
    if (!Validate()) return;
    // OK stores with NotifyWindow 0; Send stores this window's handle instead.
    working_.Head.NotifyWindow = 0;
    Store();
    close();
}

void TfmSeLi::btnSendClick() {
    if (!Validate()) return;
    working_.Head.NotifyWindow = handle_;
    Store();
    // Slots are 1-based in the context's list array.
    TSendList& stored = ctx_.sendLists.Items[slot_ - 1];
    // Sending starts at the cursor row, and at row 1 at least.
    stored.NextRow = std::max(working_.CurRow, 1);
    RequestSendList(ctx_, stored);
    // The window stays open after sending, and focus returns to the saved control.
    form_->FocusControl(working_.Head.FocusIndex);
}

void TfmSeLi::Escape() {
    // A cell edit that cannot end keeps the window open.
    if (!tbObj_->EndEdit()) return;
    ReadForm();
    // An unchanged list closes without a question.
    if (SameList(working_, ctx_.sendLists.Items[slot_ - 1]) ||
        AskYesNo(ctx_, txt::kAskDiscardChanges))
        close();
}

void TfmSeLi::FollowScheduler() {
    const TSendList& stored = ctx_.sendLists.Items[slot_ - 1];
    // Repaints only when the pass changed the copy; the cursor row follows it in either case.
    if (FollowListPass(ctx_, working_, stored)) tbObj_->viewport()->update();
    tbObj_->SetActiveCell(working_.CurRow - 1, std::max(working_.CurCol, 1));
}

void TfmSeLi::GridCellEntered(int row, int column) {
    // Moves within the same cell do not rewrite the status bar.
    if (row == lastHintRow_ && column == lastHintColumn_) return;
    lastHintRow_ = row;
    lastHintColumn_ = column;
    QString hint = QTxt(ctx_, kColumnHints[column]);
    // The information column's hint is prefixed with the name of the row's type.
    if (column == grid_col::kInf)
        hint = QTxt(ctx_, txt::kTypeNameBase + model_->Entry(row).Typ) + hint;
    stbrSeLi_->showMessage(hint);
}

void TfmSeLi::OpenTypePicker() {
    const QModelIndex at = tbObj_->currentIndex();
    // Needs a current cell in the type column, at most one selected row, and a cell edit that
    // ends.
    if (!at.isValid() || at.column() != grid_col::kTyp || tbObj_->SelectedRowCount() > 1) return;
    if (!tbObj_->EndEdit()) return;
    const QRect cell = tbObj_->visualRect(at);
    const QPoint cellLeft = tbObj_->viewport()->mapToGlobal(cell.topLeft());
    TfmTyp picker(ctx_, model_->Entry(at.row()).Typ, cellLeft, frameGeometry().top(), this);
    // A negative choice, or a cancel, leaves the row's type unchanged.
    if (picker.exec() == QDialog::Accepted && picker.ChosenType() >= 0)
        model_->SetRowType(at.row(), picker.ChosenType());
}

void TfmSeLi::GridRightClick(QPoint globalPos) {
    // On the type column a right click opens the type picker instead of the edit menu.
    if (tbObj_->currentIndex().column() == grid_col::kTyp && tbObj_->SelectedRowCount() <= 1) {
        OpenTypePicker();
        return;
    }
    pmEdit_->popup(globalPos);
}

void TfmSeLi::pmEditPopup() {
    const bool rows = tbObj_->SelectedRowCount() > 0;
    miCut_->setEnabled(rows);
    miCopy_->setEnabled(rows);
    miDelete_->setEnabled(rows);
    // Paste is enabled only when the clipboard text, converted to CP-1252, passes CanPasteRows
    // with the same separator and option that Paste uses.
    const std::string clip = Utf8ToCp1252(QApplication::clipboard()->text().toStdString());
    miPaste_->setEnabled(CanPasteRows(clip, ctx_.run.FieldSeparator, ctx_.general.Type17Option));
}

void TfmSeLi::Copy() {
    // first below 0 means no selected rows. Grid rows are 0-based and list rows are 1-based, hence
    // the + 1.
    const auto [first, last] = tbObj_->SelectedRows();
    if (first < 0) return;
    const std::string text = CopyRows(working_, first + 1, last + 1, ctx_.run.FieldSeparator);
    QApplication::clipboard()->setText(FromCp1252(text));
}

void TfmSeLi::Cut() {
    const auto [first, last] = tbObj_->SelectedRows();
    if (first < 0) return;
    const std::string text = CutRows(working_, first + 1, last + 1, ctx_.run.FieldSeparator);
    QApplication::clipboard()->setText(FromCp1252(text));
    // The model is reset after every direct change to working_, so the grid shows the new rows.
    model_->Reset();
    tbObj_->SetActiveCell(first, grid_col::kAkt);
}

void TfmSeLi::Paste() {
    const int at = tbObj_->currentIndex().row();
    if (at < 0) return;
    const std::string clip = Utf8ToCp1252(QApplication::clipboard()->text().toStdString());
    // Column 0 is never made the current cell again; the paste keeps the current column from 1 up.
    const int column = std::max(tbObj_->currentIndex().column(), 1);
    // PasteRows returns how many rows went in; with 0 the grid is left as it was.
    if (PasteRows(working_, at + 1, clip, ctx_.run.FieldSeparator, ctx_.general.Type17Option) == 0)
        return;
    model_->Reset();
    tbObj_->SetActiveCell(at, column);
}

void TfmSeLi::InsertRow() {
    const int at = tbObj_->currentIndex().row();
    if (at < 0) return;
    // One default row goes in; the last row of the 400 falls off.
    PasteRows(working_, at + 1, EntryLine(TSendEntry{}, ctx_.run.FieldSeparator) + "\r\n",
              ctx_.run.FieldSeparator);
    model_->Reset();
    tbObj_->SetActiveCell(at, std::max(tbObj_->currentIndex().column(), 1));
}

void TfmSeLi::DeleteRows() {
    const auto [first, last] = tbObj_->SelectedRows();
    if (first < 0) return;
    // Deletes like Cut but leaves the clipboard alone.
    CutRows(working_, first + 1, last + 1, ctx_.run.FieldSeparator);
    model_->Reset();
    tbObj_->SetActiveCell(first, grid_col::kAkt);
}

QMenu* TfmSeLi::LoadSaveMenu() const {
    return buttons_->pmLoadSave;
}

void TfmSeLi::contextMenuEvent(QContextMenuEvent* event) {
    // Right clicks that reach the window itself open the load and save menu.
    buttons_->pmLoadSave->popup(event->globalPos());
}

void TfmSeLi::miSaveClick() {
    // The file is chosen before Store, so a cancelled file dialog leaves the slot unchanged. The
    // file's text is built from the stored slot.
    if (!Validate()) return;
    const auto file =
        AskEditorSaveFile(ctx_, dialogs_, txt::kListSave, txt::kListFilePrefix, slot_);
    if (!file) return;
    Store();
    SaveEditorFile(ctx_, *file,
                   ListFileText(ctx_.sendLists.Items[slot_ - 1], ctx_.run.FieldSeparator));
}

void TfmSeLi::miLoadClick() {
    const auto text = LoadEditorFile(ctx_, dialogs_, txt::kListLoad, txt::kListFilePrefix, slot_);
    // Only a file that ApplyListFileText accepts replaces working_; otherwise the window is left
    // as it was.
    if (!text ||
        !ApplyListFileText(*text, ctx_.run.FieldSeparator, working_, ctx_.general.Type17Option))
        return;
    // The loaded list reaches the slot only through a later OK, Send or Save.
    FillForm();
    ctx_.run.SendFileModified = true;
    tbObj_->SetActiveCell(0, grid_col::kAkt);
}

}  // namespace vadrix
