#include "AppModel.h"

#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"

#include <cmath>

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

const char *const stageTypeNames[] = {
    "MUTE", "FLAT", "INVERT", "LPF1", "LPF2", "HPF1", "HPF2", "BSHLF", "TSHLF", "PEQ",
};
constexpr int stageTypeNameCount = int(sizeof(stageTypeNames) / sizeof(stageTypeNames[0]));

const char *const headerNames[] = {
    "Name", "I2CAddr", "FilterType", "Freq(Hz)", "Level(dB)", "Q", "BW(oct)",
};
constexpr int headerNameCount = int(sizeof(headerNames) / sizeof(headerNames[0]));

// Frequency and level mean nothing for these stage types.
bool hidesFreqAndLevel(int type)
{
    return type == FLAT || type == INVERT;
}

// Only these stage types use Q (and so bandwidth).
bool usesQ(int type)
{
    return type == LPF2 || type == HPF2 || type == PEQ;
}

QString hex(uint8_t addr)
{
    return QString::number(addr, 16);
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// A cell that exists but shows nothing (as opposed to an invalid value).
QString emptyText()
{
    return QStringLiteral("");
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

AppModel::AppModel(QObject *parent) : QAbstractItemModel(parent)
{
    // Queued connections and signal spies need the element pointer types.
    qRegisterMetaType<ElemFilter *>();
    qRegisterMetaType<ElemCrossover *>();
    qRegisterMetaType<ElemMixer2 *>();
    qRegisterMetaType<ElemMux2Way *>();
    qRegisterMetaType<ElemVolumeCtrl *>();
    qRegisterMetaType<ElemDelay *>();
    qRegisterMetaType<ElemPolaritySwitch *>();
    qRegisterMetaType<ElemMultiplier *>();
    qRegisterMetaType<ElemLimiter *>();
    qRegisterMetaType<ElemMuteCtrl *>();
    qRegisterMetaType<ElemSystem *>();
    qRegisterMetaType<ElemOptiongroup *>();
}

void AppModel::setRoot(ElemModel *model)
{
    beginResetModel();
    m_root = model;
    endResetModel();
}

QString AppModel::stageTypeName(int code)
{
    if (code >= 0 && code < stageTypeNameCount)
        return QLatin1String(stageTypeNames[code]);
    return QString::number(code);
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

QVariant AppModel::stageData(const ElemFilter *stage, int column, int role) const
{
    const int type = stage->type();
    switch (column) {
    case NameColumn:
        return emptyText(); // stages have no name
    case I2cAddrColumn:
        return hex(stage->i2cAddr());
    case TypeColumn:
        if (role == Qt::UserRole)
            return type;
        return stageTypeName(type);
    case FreqColumn:
        return hidesFreqAndLevel(type) ? emptyText() : fixed(stage->freq(), 0);
    case LevelColumn:
        return hidesFreqAndLevel(type) ? emptyText() : fixed(stage->level(), 1);
    case QColumn:
        return usesQ(type) ? fixed(stage->q(), 2) : emptyText();
    case BandwidthColumn:
        return usesQ(type) ? fixed(qToBandwidth(stage->q()), 2) : emptyText();
    default:
        return QVariant();
    }
}

QVariant AppModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole && role != Qt::UserRole + 1)
        return QVariant();
    const Elem *e = elemAt(index);
    if (!e)
        return QStringLiteral("invalid");
    const int c = index.column();

    // Name and sub-address columns of the ordinary elements.
    switch (e->elemKind()) {
    case KindMixer2:
    case KindCrossover:
    case KindMux2Way:
    case KindVolumeCtrl:
    case KindDelay:
    case KindPolaritySwitch:
    case KindMultiplier:
    case KindLimiter:
    case KindMuteCtrl: {
        const auto *b = static_cast<const ElemBlock *>(e);
        if (c == NameColumn)
            return b->name();
        if (c == I2cAddrColumn)
            return hex(b->i2cAddr());
        break;
    }
    default:
        break;
    }

    switch (e->elemKind()) {
    case KindMixer2: {
        const auto *m = static_cast<const ElemMixer2 *>(e);
        if (c == Scalar1Column)
            return fixed(m->scalar1(), 2);
        if (c == Scalar2Column)
            return fixed(m->scalar2(), 2);
        return QVariant();
    }
    case KindCrossover: {
        const auto *x = static_cast<const ElemCrossover *>(e);
        if (c == IsHpfColumn)
            return x->isHPF();
        if (c == XovrFreqColumn)
            return QString::number(x->freq());
        if (c == AlignmentColumn)
            return QString::number(x->alignment());
        return QVariant();
    }
    case KindMux2Way:
        return c == ParamColumn ? QVariant(QString::number(static_cast<const ElemMux2Way *>(e)->channel()))
                                : QVariant();
    case KindVolumeCtrl:
        return c == ParamColumn ? QVariant(QString::number(static_cast<const ElemVolumeCtrl *>(e)->levelWholeDb()))
                                : QVariant();
    case KindFilterBank:
        return c == NameColumn ? QVariant(static_cast<const ElemFilterBank *>(e)->name()) : QVariant();
    case KindFilter:
        return stageData(static_cast<const ElemFilter *>(e), c, role);
    case KindDelay:
        return c == ParamColumn ? QVariant(QString::number(static_cast<const ElemDelay *>(e)->delaySamples()))
                                : QVariant();
    case KindPolaritySwitch:
        return c == ParamColumn ? QVariant(flag(static_cast<const ElemPolaritySwitch *>(e)->polarity())) : QVariant();
    case KindMultiplier:
        return c == ParamColumn ? QVariant(fixed(static_cast<const ElemMultiplier *>(e)->multiplier(), 3)) : QVariant();
    case KindLimiter: {
        const auto *l = static_cast<const ElemLimiter *>(e);
        switch (c) {
        case EnableColumn:
            return flag(l->enable());
        case ThresholdColumn:
            return fixed(l->threshold(), 0);
        case RatioColumn:
            return fixed(l->ratio(), 2);
        case AttackTimeColumn:
            return fixed(l->attackTime(), 4);
        case DecayTimeColumn:
            return fixed(l->decayTime(), 4);
        case EstTimeColumn:
            return fixed(l->estTime(), 4);
        default:
            return QVariant();
        }
    }
    case KindMuteCtrl:
        return c == ParamColumn ? QVariant(flag(static_cast<const ElemMuteCtrl *>(e)->muted())) : QVariant();
    case KindSystem: {
        const auto *s = static_cast<const ElemSystem *>(e);
        switch (c) {
        case ObeyVolumePotColumn:
            return s->obeyVolumePot();
        case AutoTimeoutColumn:
            return int(s->autoTimeoutSeconds());
        case DaisyChainPosColumn:
            return int(s->daisyChainPos());
        case DaisyChainLengthColumn:
            return int(s->daisyChainLength());
        default:
            return QVariant();
        }
    }
    case KindOptiongroup:
        return c == SelectionColumn ? QVariant(int(static_cast<const ElemOptiongroup *>(e)->selection())) : QVariant();
    default:
        // The design, the groups and the options carry no values.
        return QVariant();
    }
}

Qt::ItemFlags AppModel::flags(const QModelIndex &index) const
{
    const Elem *e = elemAt(index);
    if (!e)
        return Qt::NoItemFlags;
    if (e->elemKind() == KindFilter) {
        const int type = static_cast<const ElemFilter *>(e)->type();
        const int c = index.column();
        if ((c == FreqColumn || c == LevelColumn) && hidesFreqAndLevel(type))
            return Qt::NoItemFlags;
        if ((c == QColumn || c == BandwidthColumn) && !usesQ(type))
            return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool AppModel::setStageData(const QModelIndex &index, ElemFilter *stage, const QVariant &value)
{
    const int row = index.row();
    switch (index.column()) {
    case TypeColumn:
        stage->setType(LiveSlot, value.toInt());
        // The type decides what the other columns show and whether they can
        // be edited, so the whole parameter part of the row changes.
        emit dataChanged(index, createIndex(row, BandwidthColumn, stage));
        break;
    case FreqColumn:
        stage->setFreq(LiveSlot, value.toDouble());
        emit dataChanged(index, index);
        break;
    case LevelColumn:
        stage->setLevel(LiveSlot, value.toDouble());
        emit dataChanged(index, index);
        break;
    case QColumn:
        stage->setQ(LiveSlot, value.toDouble());
        emit dataChanged(createIndex(row, QColumn, stage), createIndex(row, BandwidthColumn, stage));
        break;
    case BandwidthColumn: {
        // A bandwidth of zero or less has no Q (zero would give an infinite
        // one and a broken section): refuse it rather than store it.
        const double octaves = value.toDouble();
        if (!(octaves > 0.0) || !std::isfinite(octaves))
            return false;
        stage->setQ(LiveSlot, bandwidthToQ(octaves));
        emit dataChanged(createIndex(row, QColumn, stage), createIndex(row, BandwidthColumn, stage));
        break;
    }
    default:
        return false;
    }
    emit filterChanged(stage);
    return true;
}

bool AppModel::setSystemData(ElemSystem *system, int column, const QVariant &value)
{
    switch (column) {
    case ObeyVolumePotColumn:
        system->setObeyVolumePot(LiveSlot, value.toBool());
        break;
    case AutoTimeoutColumn:
        system->setAutoTimeoutSeconds(LiveSlot, uint16_t(value.toUInt() & 0xFFFFu));
        break;
    case DaisyChainPosColumn:
        system->setDaisyChainPos(LiveSlot, uint8_t(value.toUInt() & 0xFFu));
        break;
    case DaisyChainLengthColumn:
        system->setDaisyChainLength(LiveSlot, uint8_t(value.toUInt() & 0xFFu));
        break;
    case DaisyChainPackedColumn: {
        const uint packed = value.toUInt();
        system->setDaisyChainPos(LiveSlot, uint8_t((packed >> 4) & 0xFFu));
        system->setDaisyChainLength(LiveSlot, uint8_t(packed & 0x0Fu));
        break;
    }
    default:
        return false;
    }
    emit sysChanged(system);
    return true;
}

bool AppModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    Elem *e = elemAt(index);
    if (!e)
        return false;
    const int c = index.column();

    switch (e->elemKind()) {
    case KindMixer2: {
        auto *m = static_cast<ElemMixer2 *>(e);
        if (c == Scalar1Column)
            m->setScalar1(LiveSlot, value.toDouble());
        else if (c == Scalar2Column)
            m->setScalar2(LiveSlot, value.toDouble());
        else
            return false;
        emit mixerChanged(m);
        return true;
    }
    case KindCrossover: {
        auto *x = static_cast<ElemCrossover *>(e);
        if (c == IsHpfColumn)
            x->setIsHPF(LiveSlot, value.toBool());
        else if (c == XovrFreqColumn)
            x->setFreq(LiveSlot, value.toInt());
        else if (c == AlignmentColumn)
            x->setAlignment(LiveSlot, value.toInt());
        else
            return false;
        emit dataChanged(index, index);
        emit xovrChanged(x);
        return true;
    }
    case KindMux2Way: {
        if (c != ParamColumn)
            return false;
        auto *m = static_cast<ElemMux2Way *>(e);
        m->setChannel(LiveSlot, value.toInt()); // 0 is stored as 2
        emit muxChanged(m);
        return true;
    }
    case KindVolumeCtrl: {
        if (c != ParamColumn)
            return false;
        auto *v = static_cast<ElemVolumeCtrl *>(e);
        v->setLevel(LiveSlot, value.toDouble());
        emit volumeChanged(v);
        return true;
    }
    case KindFilter:
        return setStageData(index, static_cast<ElemFilter *>(e), value);
    case KindDelay: {
        if (c != ParamColumn)
            return false;
        auto *d = static_cast<ElemDelay *>(e);
        d->setDelaySamples(LiveSlot, value.toInt());
        emit delayChanged(d);
        return true;
    }
    case KindPolaritySwitch: {
        if (c != ParamColumn)
            return false;
        auto *p = static_cast<ElemPolaritySwitch *>(e);
        p->setPolarity(LiveSlot, value.toInt() != 0);
        emit polarityChanged(p);
        return true;
    }
    case KindMultiplier: {
        if (c != ParamColumn)
            return false;
        auto *m = static_cast<ElemMultiplier *>(e);
        m->setMultiplier(LiveSlot, value.toDouble());
        emit multiplierChanged(m);
        return true;
    }
    case KindLimiter: {
        auto *l = static_cast<ElemLimiter *>(e);
        switch (c) {
        case EnableColumn:
            l->setEnable(LiveSlot, value.toBool());
            break;
        case ThresholdColumn:
            l->setThreshold(LiveSlot, value.toDouble());
            break;
        case RatioColumn:
            l->setRatio(LiveSlot, value.toDouble());
            break;
        case AttackTimeColumn:
            l->setAttackTime(LiveSlot, value.toDouble());
            break;
        case DecayTimeColumn:
            l->setDecayTime(LiveSlot, value.toDouble());
            break;
        case EstTimeColumn:
            l->setEstTime(LiveSlot, value.toDouble());
            break;
        default:
            return false;
        }
        emit limiterChanged(l);
        return true;
    }
    case KindMuteCtrl: {
        if (c != ParamColumn)
            return false;
        auto *m = static_cast<ElemMuteCtrl *>(e);
        m->setMuted(LiveSlot, value.toBool());
        emit muteChanged(m);
        return true;
    }
    case KindSystem:
        return setSystemData(static_cast<ElemSystem *>(e), c, value);
    case KindOptiongroup: {
        if (c != SelectionColumn)
            return false;
        auto *og = static_cast<ElemOptiongroup *>(e);
        og->setSelection(LiveSlot, value.toInt());
        emit optiongroupChanged(og);
        return true;
    }
    default:
        return false;
    }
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
