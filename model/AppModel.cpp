#include "AppModel.h"

#include "Biquad.h"

#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"

#include <algorithm>

namespace {

// The rows 0..9 of a design's or an option's children are its groups in
// document order, which is not the order ElemContainer stores them in.
const ElemContainer::GroupIndex groupOfRow[AppModel::OptionRowCount] = {
    ElemContainer::Mixer2Group,         ElemContainer::CrossoverGroup,  ElemContainer::Mux2WayGroup,
    ElemContainer::VolumeCtrlGroup,     ElemContainer::FilterBankGroup, ElemContainer::DelayGroup,
    ElemContainer::PolaritySwitchGroup, ElemContainer::MultiplierGroup, ElemContainer::LimiterGroup,
    ElemContainer::MuteCtrlGroup,
};

// The design's children show four columns (the system's settings); the
// system alone is also reachable beyond them, for its packed daisy-chain
// column.
constexpr int TopColumnCount = 4;

const char *const headerNames[] = {
    "Name", "I2CAddr", "FilterType", "Freq(Hz)", "Level(dB)", "Q", "BW(oct)",
};
constexpr int headerNameCount = int(sizeof(headerNames) / sizeof(headerNames[0]));

} // namespace

AppModel::AppModel(QObject *parent) : QAbstractItemModel(parent)
{
    // Queued connections and signal spies need the element pointer type.
    qRegisterMetaType<Elem *>();
}

void AppModel::setRoot(ElemModel *model)
{
    beginResetModel();
    m_root = model;
    endResetModel();
}

// --- tree -------------------------------------------------------------------

int AppModel::rowInParent(const Elem *elem)
{
    const Elem *p = elem->parent();
    if (!p)
        return 0;
    switch (p->elemKind()) {
    case KindModel: {
        const auto *m = static_cast<const ElemModel *>(p);
        if (elem == m->system())
            return SystemRow;
        if (elem == m->optiongroup())
            return OptiongroupRow;
    }
        Q_FALLTHROUGH();
    case KindOption: {
        const auto *c = static_cast<const ElemContainer *>(p);
        for (int r = 0; r < OptionRowCount; ++r) {
            if (c->group(groupOfRow[r]) == elem)
                return r;
        }
        return -1;
    }
    case KindGroup: {
        const auto *g = static_cast<const ElemGroup *>(p);
        for (int r = 0; r < g->count(); ++r) {
            if (g->at(r) == elem)
                return r;
        }
        return -1;
    }
    case KindFilterBank: {
        const auto *b = static_cast<const ElemFilterBank *>(p);
        for (int r = 0; r < b->filterCount(); ++r) {
            if (b->filterAt(r) == elem)
                return r;
        }
        return -1;
    }
    case KindOptiongroup: {
        const auto *og = static_cast<const ElemOptiongroup *>(p);
        for (int r = 0; r < og->optionCount(); ++r) {
            if (og->optionAt(r) == elem)
                return r;
        }
        return -1;
    }
    default:
        return -1;
    }
}

Elem *AppModel::childAt(const Elem *parent, int row)
{
    if (row < 0)
        return nullptr;
    switch (parent->elemKind()) {
    case KindModel: {
        const auto *m = static_cast<const ElemModel *>(parent);
        if (row == SystemRow)
            return m->system();
        if (row == OptiongroupRow)
            return m->optiongroup();
        return row < OptionRowCount ? m->group(groupOfRow[row]) : nullptr;
    }
    case KindOption:
        return row < OptionRowCount ? static_cast<const ElemContainer *>(parent)->group(groupOfRow[row]) : nullptr;
    case KindGroup:
        return static_cast<const ElemGroup *>(parent)->at(row);
    case KindFilterBank:
        return static_cast<const ElemFilterBank *>(parent)->filterAt(row);
    case KindOptiongroup:
        return static_cast<const ElemOptiongroup *>(parent)->optionAt(row);
    default:
        return nullptr;
    }
}

int AppModel::childCount(const Elem *parent)
{
    switch (parent->elemKind()) {
    case KindModel:
        return TopRowCount;
    case KindOption:
        return OptionRowCount;
    case KindGroup:
        return static_cast<const ElemGroup *>(parent)->count();
    case KindFilterBank:
        return static_cast<const ElemFilterBank *>(parent)->filterCount();
    case KindOptiongroup:
        return static_cast<const ElemOptiongroup *>(parent)->optionCount();
    default:
        return 0;
    }
}

int AppModel::childColumnCount(const Elem *parent)
{
    switch (parent->elemKind()) {
    case KindModel:
    case KindSystem:
        return TopColumnCount;
    case KindOption:
    case KindOptiongroup:
        return 1;
    case KindGroup:
    case KindFilterBank: {
        const Elem *first = childAt(parent, 0);
        return first ? first->fieldCount() : 0;
    }
    default:
        return 0;
    }
}

bool AppModel::hasChild(const Elem *parent, int row, int column)
{
    if (row < 0 || column < 0 || row >= childCount(parent))
        return false;
    switch (parent->elemKind()) {
    case KindModel:
        return column < TopColumnCount || row == SystemRow;
    case KindOption:
        return column == 0;
    case KindGroup:
        return column < childAt(parent, row)->fieldCount();
    case KindFilterBank:
    case KindOptiongroup:
        return column < childAt(parent, 0)->fieldCount();
    default:
        return false;
    }
}

Elem *AppModel::elemAt(const QModelIndex &index) const
{
    if (!m_root || !index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Elem *>(index.internalPointer());
}

QModelIndex AppModel::indexOfElem(const Elem *elem, int column) const
{
    if (!m_root || !elem || column < 0)
        return QModelIndex();
    if (elem == m_root)
        return createIndex(0, column, m_root);
    const Elem *p = elem->parent();
    if (!p || !indexOfElem(p).isValid())
        return QModelIndex();
    const int row = rowInParent(elem);
    if (row < 0 || !hasChild(p, row, column))
        return QModelIndex();
    return createIndex(row, column, const_cast<Elem *>(elem));
}

QModelIndex AppModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_root || row < 0 || column < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, m_root) : QModelIndex();
    // Only column 0 of an item has children: the parent of every index is
    // reported in column 0, so children of another column could not find
    // their way back.
    if (parent.column() != 0)
        return QModelIndex();
    const Elem *p = elemAt(parent);
    if (!p || !hasChild(p, row, column))
        return QModelIndex();
    return createIndex(row, column, childAt(p, row));
}

QModelIndex AppModel::parent(const QModelIndex &index) const
{
    const Elem *e = elemAt(index);
    if (!e || e == m_root)
        return QModelIndex();
    Elem *p = e->parent();
    if (!p)
        return QModelIndex();
    if (p == m_root)
        return createIndex(0, 0, m_root);
    const int row = rowInParent(p);
    if (row < 0)
        return QModelIndex();
    return createIndex(row, 0, p);
}

int AppModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const Elem *p = elemAt(parent);
    return p ? childCount(p) : 0;
}

int AppModel::columnCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return TopColumnCount;
    const Elem *p = elemAt(parent);
    return p ? childColumnCount(p) : 0;
}

// --- data -------------------------------------------------------------------

QVariant AppModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole) {
        // A stage's type name says what the type does.
        const Elem *e = index.column() == TypeColumn ? elemAt(index) : nullptr;
        if (!e || e->elemKind() != KindFilter)
            return QVariant();
        const QString tip = filterTypeDescription(e->fieldData(TypeColumn, TypeCodeRole).toInt());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != TypeCodeRole && role != CellTextRole)
        return QVariant();
    const Elem *e = elemAt(index);
    if (!e)
        return QStringLiteral("invalid");
    return e->fieldData(index.column(), role);
}

Qt::ItemFlags AppModel::flags(const QModelIndex &index) const
{
    const Elem *e = elemAt(index);
    if (!e || !e->isFieldEditable(index.column()))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool AppModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    Elem *e = elemAt(index);
    if (!e)
        return false;
    const QVariantList before = e->liveValues();
    if (!e->setFieldData(index.column(), value))
        return false;
    // A control refilled by restoreLive hands its value straight back: that
    // is no edit, and the element was written already.
    if (m_refilling && e->liveValues() == before)
        return true;
    const Span changed = e->fieldsChangedBy(index.column());
    if (!changed.isEmpty())
        emit dataChanged(createIndex(index.row(), changed.first, e), createIndex(index.row(), changed.last, e));
    emit fieldEdited(e, index.column(), before);
    emit elemChanged(e);
    return true;
}

void AppModel::restoreLive(Elem *elem, const QVariantList &values)
{
    writeLive(elem, values, false);
}

void AppModel::setLiveValues(Elem *elem, const QVariantList &values)
{
    writeLive(elem, values, true);
}

void AppModel::writeLive(Elem *elem, const QVariantList &values, bool edit)
{
    const QModelIndex first = indexOfElem(elem);
    if (!first.isValid())
        return;
    const QVariantList before = elem->liveValues();
    elem->restoreLive(values);
    const int lastColumn = std::max(0, elem->fieldCount() - 1);
    m_refilling = true;
    emit dataChanged(first, first.siblingAtColumn(lastColumn));
    m_refilling = false;
    if (edit)
        emit fieldEdited(elem, -1, before);
    emit elemChanged(elem);
}

QVector<int> AppModel::pathOf(const Elem *elem) const
{
    QVector<int> path;
    for (QModelIndex i = indexOfElem(elem); i.isValid(); i = i.parent())
        path.prepend(i.row());
    return path;
}

Elem *AppModel::elemAtPath(const QVector<int> &path) const
{
    QModelIndex i;
    for (int row : path) {
        i = index(row, 0, i);
        if (!i.isValid())
            return nullptr;
    }
    return path.isEmpty() ? nullptr : elemAt(i);
}

QVariant AppModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    if (section >= 0 && section < headerNameCount)
        return QLatin1String(headerNames[section]);
    return QVariant();
}
