/*
 * Presents a send list as an editable table. SendListModel maps each row of the referenced
 * TSendList to columns for the active flag, type, data kind, system, telegram number and an info
 * text, and checks typed text before writing it. SendGridDelegate makes single-line editors with
 * length limits and passes a plain Escape to the grid. SendGrid keeps a refused editor open with
 * its text until the text is valid or a second Escape gives it up. Its cursor moves in reading
 * order, so Tab, Right and Enter run along a row and on to the next.
 */
#include "gui/editors/SendListGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "common/TextFormat.h"
#include "common/TextIds.h"
#include "editors/InfoCell.h"
#include "editors/NumberText.h"
#include "editors/TypeCodes.h"
#include "gui/common/QtText.h"

namespace vadrix {

namespace {

constexpr int kRowHeight = 24;
constexpr int kTypeCellChars = 4;
constexpr int kInfoCellChars = 100;

struct Range {
    int lo, hi;
};

// Only the data kind, system and telegram number columns have fixed numeric ranges. CheckCell
// handles the other columns in their own way.
std::optional<Range> RangeOf(int column) {
    switch (column) {
        case grid_col::kDa:
            return Range{0, 3};
        case grid_col::kSys:
            return Range{0, 7};
        case grid_col::kTelNr:
            return Range{0, 1023};
        default:
            return std::nullopt;
    }
}

std::string Cp(const QString& s) {
    return Utf8ToCp1252(s.toStdString());
}

// Unreadable and out-of-range values share the range message with value, low and high. Too many
// values reports the upper count, and bad flags report the value.
std::string InfoCellMessage(const Context& ctx, const InfoCellFault& f) {
    using Kind = InfoCellFault::Kind;
    switch (f.kind) {
        case Kind::kTooMany:
            return FormatText(ctx.Txt(txt::kCellTooManyValues), {FmtArg(f.hi)});
        case Kind::kFlags:
            return FormatText(ctx.Txt(txt::kCellFlagsValue), {FmtArg(f.value)});
        case Kind::kUnreadable:
        case Kind::kOutOfRange:
            break;
    }
    return FormatText(ctx.Txt(txt::kCellValueRange), {FmtArg(f.value), FmtArg(f.lo), FmtArg(f.hi)});
}

}  // namespace

SendListModel::SendListModel(Context& ctx, TSendList& list, QObject* parent)
    : QAbstractTableModel(parent), ctx_(ctx), list_(list) {}

int SendListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kSendListRows;
}

int SendListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_col::kCount;
}

QVariant SendListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TSendEntry& e = Entry(index.row());
    const int c = index.column();
    // The active column shows only a check box; it has no display text because the switch has no
    // case for it.
    if (role == Qt::CheckStateRole && c == grid_col::kAkt)
        return e.Akt != 0 ? Qt::Checked : Qt::Unchecked;
    // Numbers align right, while the info and type columns keep the default alignment.
    if (role == Qt::TextAlignmentRole && c != grid_col::kInf && c != grid_col::kTyp)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Display and edit text are the same, so an editor opens with the text the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (c) {
        case grid_col::kRow:
            // Row numbers count from 1.
            return index.row() + 1;
        case grid_col::kTyp:
            return FromCp1252(TypeShortName(ctx_, e.Typ));
        case grid_col::kDa:
            return e.Da;
        case grid_col::kSys:
            return e.Sys;
        case grid_col::kTelNr:
            return e.TelNr;
        case grid_col::kInf:
            return FromCp1252(FormatInfoCell(e));
        default:
            return {};
    }
}

QVariant SendListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical header numbers count from 1, although the constructor hides that header. Column
    // captions are consecutive text ids starting at kGridHeadingBase.
    if (o == Qt::Vertical) return section + 1;
    return QTxt(ctx_, txt::kGridHeadingBase + section);
}

Qt::ItemFlags SendListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The active flag toggles as a check box but has no editor. Columns right of it are editable,
    // and columns left of it are not.
    if (index.column() == grid_col::kAkt) return f | Qt::ItemIsUserCheckable;
    if (index.column() > grid_col::kAkt) f |= Qt::ItemIsEditable;
    return f;
}

// Returns no value when the text is acceptable and the message to show otherwise. The model itself
// is never changed here.
std::optional<std::string> SendListModel::CheckCell(const QModelIndex& index,
                                                    const QString& text) const {
    const std::string t = Cp(text);
    const int c = index.column();
    if (const auto r = RangeOf(c)) {
        // The trimmed text must be a whole number within the range. For example, "1024" in the
        // telegram number column gives the 0 to 1023 message.
        if (ParseIntInRange(TrimBlanks(t), r->lo, r->hi)) return std::nullopt;
        return FormatText(ctx_.Txt(txt::kFieldRange), {FmtArg(r->lo), FmtArg(r->hi)});
    }
    if (c == grid_col::kInf) {
        // The info text is parsed into a copy of the row, so a refused text leaves the entry as it
        // was.
        TSendEntry probe = Entry(index.row());
        const auto fault = ReadInfoCell(t, ctx_.Txt(txt::kBitStringChars), probe);
        if (!fault) return std::nullopt;
        return InfoCellMessage(ctx_, *fault);
    }
    // Any column other than the type column passes, and so does a type that the class codes
    // accept.
    if (c != grid_col::kTyp || ParseTypeCell(TrimBlanks(t), ctx_.Txt(txt::kClassCodes)))
        return std::nullopt;
    return std::string(ctx_.Txt(txt::kFieldInvalid));
}

bool SendListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    TSendEntry& e = Entry(index.row());
    const int c = index.column();
    if (c == grid_col::kAkt && role == Qt::CheckStateRole) {
        // Any value other than Qt::Checked clears the flag.
        e.Akt = value.toInt() == Qt::Checked ? 1 : 0;
        emit dataChanged(index, index);
        return true;
    }
    // The text is checked again here, so the parses dereferenced below have already succeeded.
    if (role != Qt::EditRole || CheckCell(index, value.toString())) return false;
    const std::string t = Cp(value.toString());
    switch (c) {
        case grid_col::kTyp:
            // A type change applies the type's template to the whole entry, and SetRowType reports
            // the change.
            SetRowType(index.row(), *ParseTypeCell(TrimBlanks(t), ctx_.Txt(txt::kClassCodes)));
            return true;
        case grid_col::kDa:
            e.Da = static_cast<std::uint8_t>(*ParseWholeInt(TrimBlanks(t)));
            break;
        case grid_col::kSys:
            e.Sys = static_cast<std::uint8_t>(*ParseWholeInt(TrimBlanks(t)));
            break;
        case grid_col::kTelNr:
            e.TelNr = static_cast<std::uint16_t>(*ParseWholeInt(TrimBlanks(t)));
            break;
        case grid_col::kInf:
            ReadInfoCell(t, ctx_.Txt(txt::kBitStringChars), e);
            break;
        default:
            return false;
    }
    emit dataChanged(index, index);
    return true;
}

void SendListModel::SetRowType(int row, int type) {
    ApplyTypeTemplate(TypeTemplateOf(ctx_, type), type, Entry(row));
    // The whole row is reported because the template can change every column.
    emit dataChanged(this->index(row, 0), this->index(row, grid_col::kCount - 1));
}

// An empty reset tells the views that the whole list may have changed, for changes made outside
// setData.
void SendListModel::Reset() {
    beginResetModel();
    endResetModel();
}

QWidget* SendGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // Info text is limited to 100 characters, type to 4, and the numeric columns to 4, which is
    // enough for 1023.
    editor->setMaxLength(index.column() == grid_col::kInf   ? kInfoCellChars
                         : index.column() == grid_col::kTyp ? kTypeCellChars
                                                            : 4);
    // The last editor made is kept so the grid can reach the open one through Editor().
    editor_ = editor;
    return editor;
}

bool SendGridDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The delegate's parent is the grid it was created for.
        auto* grid = qobject_cast<SendGrid*>(parent());
        if (grid && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            grid->EscapeInCell();
            // A plain Escape is swallowed here so the default revert does not run; EscapeInCell
            // decides whether to commit or revert.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

SendGrid::SendGrid(Context& ctx, QWidget* parent)
    : QTableView(parent), ctx_(ctx), delegate_(new SendGridDelegate(this)) {
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
}

// Returns true when no editor is open or its text was accepted. If the text is refused, the editor
// stays open and false is returned.
bool SendGrid::EndEdit() {
    QWidget* editor = delegate_->Editor();
    if (!Editing() || !editor) return true;
    commitData(editor);
    if (refused_) return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void SendGrid::EscapeInCell() {
    auto* line = qobject_cast<QLineEdit*>(delegate_->Editor());
    // A first Escape on a bad "2000" tries to commit and is refused with a message. A second
    // Escape with the same text reverts the cell.
    if (Editing() && line && refused_ && line->text() == refusedText_) {
        // Asked twice for the same text: the user gives the edit up.
        refused_ = false;
        closeEditor(line, QAbstractItemDelegate::RevertModelCache);
    } else if (!EndEdit()) {
        return;
    }
    setFocus();
    emit escapePressed();
}

void SendGrid::commitData(QWidget* editor) {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    const QModelIndex at = currentIndex();
    // The text is checked at the current cell, which is where the open editor sits. Editors other
    // than line edits pass unchecked.
    const auto error = line ? Model()->CheckCell(at, line->text()) : std::nullopt;
    refused_ = error.has_value();
    if (!refused_) {
        QTableView::commitData(editor);
        return;
    }
    refusedText_ = line->text();
    // The cell stays in its error state with its text until it is valid or given up.
    editor->setStyleSheet("QLineEdit { background: #ffd0d0; }");
    ctx_.ui.ShowMessage(*error, MessageKind::kError, MessageButtons::kOk);
}

void SendGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // While the text is refused, only a revert may close the editor. Any other close request puts
    // focus back into the editor.
    if (refused_ && hint != QAbstractItemDelegate::RevertModelCache) {
        editor->setFocus();
        return;
    }
    refused_ = false;
    QTableView::closeEditor(editor, hint);
}

QModelIndex SendGrid::NextCell(const QModelIndex& at) const {
    if (at.column() < grid_col::kCount - 1) return model()->index(at.row(), at.column() + 1);
    // Right of the last column comes the first editable column of the next row.
    if (at.row() + 1 >= model()->rowCount()) return at;
    return model()->index(at.row() + 1, grid_col::kAkt);
}

QModelIndex SendGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex at = currentIndex();
    // Tab and Right wrap to the next row through NextCell. Other moves use the default but never
    // land on the row number column.
    if (at.isValid() && (action == MoveNext || action == MoveRight)) return NextCell(at);
    QModelIndex to = QTableView::moveCursor(action, modifiers);
    if (to.isValid() && to.column() == grid_col::kRow)
        to = model()->index(to.row(), grid_col::kAkt);
    return to;
}

void SendGrid::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter outside an editor moves on like Tab; inside an editor it is left to the default
    // handling.
    if (enter && !Editing() && event->modifiers() == Qt::NoModifier) {
        setCurrentIndex(NextCell(currentIndex()));
        return;
    }
    // Space on the active column toggles the flag through setData instead of using the default
    // handling.
    if (event->key() == Qt::Key_Space && currentIndex().column() == grid_col::kAkt) {
        const QModelIndex at = currentIndex();
        const bool on = at.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model()->setData(at, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return;
    }
    QTableView::keyPressEvent(event);
}

void SendGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        // The current cell moves only when at most one row is selected, so a multi-row selection
        // survives for the menu. The default press handling is skipped.
        if (at.isValid() && SelectedRowCount() <= 1) setCurrentIndex(at);
        emit rightClicked(event->globalPosition().toPoint());
        return;
    }
    QTableView::mousePressEvent(event);
}

void SendGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid()) emit cellEntered(current.row(), current.column());
}

std::pair<int, int> SendGrid::SelectedRows() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With nothing selected, the current row is both ends; with no current cell, both are -1.
    if (rows.isEmpty()) return {currentIndex().row(), currentIndex().row()};
    // The bounds are the lowest and highest selected rows, including any unselected rows between
    // them.
    int first = rows.front().row();
    int last = first;
    for (const QModelIndex& r : rows) {
        first = std::min(first, r.row());
        last = std::max(last, r.row());
    }
    return {first, last};
}

int SendGrid::SelectedRowCount() const {
    return static_cast<int>(selectionModel()->selectedRows().size());
}

void SendGrid::SetActiveCell(int row, int column) {
    // Row and column are clamped into the grid, the column to at least 1. The whole row is
    // selected and scrolled into view.
    const QModelIndex at = model()->index(std::clamp(row, 0, model()->rowCount() - 1),
                                          std::clamp(column, 1, grid_col::kCount - 1));
    selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

}  // namespace vadrix
