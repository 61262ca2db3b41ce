#include "DesignComparison.h"

#include <QHash>
#include <QXmlStreamReader>

namespace DesignComparison {
namespace {

struct Setting {
    QString element;
    QString parameter;
    QString value;
};

// Where the reader is: one frame per open tag.
struct Frame {
    QString tag;
    QString label;   // the element's name, when the tag is an element
    QString prefix;  // "factory " inside factory defaults
    int filters = 0; // stages met so far, in a filter bank
    int options = 0; // options met so far, in the option group
    int option = 0;  // the option this frame lies in, 0: none
    bool hasChildren = false;
    QString text;
};

// The settings of a project text in document order, each under a key that
// is unique in the text.
QList<QPair<QString, Setting>> settingsOf(const QByteArray &text)
{
    QList<QPair<QString, Setting>> out;
    QHash<QString, int> seen;
    const auto add = [&out, &seen](const QString &element, const QString &parameter, const QString &value) {
        QString key = element + QChar(0x1F) + parameter;
        const int n = ++seen[key];
        if (n > 1)
            key += QChar(0x1F) + QString::number(n);
        out.append({key, {element, parameter, value}});
    };

    QXmlStreamReader reader(text);
    QList<Frame> stack;
    QHash<QString, int> labels;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            Frame frame;
            frame.tag = reader.name().toString();
            if (!stack.isEmpty()) {
                Frame &parent = stack.last();
                parent.hasChildren = true;
                frame.label = parent.label;
                frame.prefix = parent.prefix;
                frame.option = parent.option;
            }
            const QString name = reader.attributes().value(QLatin1String("name")).toString();
            if (frame.tag == QLatin1String("project")) {
                frame.label.clear();
            } else if (frame.tag == QLatin1String("system") || frame.tag == QLatin1String("optiongroup")) {
                frame.label = frame.tag;
            } else if (frame.tag == QLatin1String("option") && !stack.isEmpty()) {
                frame.option = ++stack.last().options;
            } else if (frame.tag == QLatin1String("filter") && !stack.isEmpty()) {
                frame.label = QStringLiteral("%1 stage %2").arg(stack.last().label).arg(++stack.last().filters);
            } else if (!name.isEmpty()) {
                frame.label = frame.option ? QStringLiteral("%1 (option %2)").arg(name).arg(frame.option) : name;
                // Two elements of one name are told apart by their order.
                const int n = ++labels[frame.label];
                if (n > 1)
                    frame.label += QStringLiteral(" #%1").arg(n);
            } else if (frame.tag == QLatin1String("factory_defaults")) {
                frame.prefix = QStringLiteral("factory ");
            }
            if (!name.isEmpty() || frame.tag == QLatin1String("filter")) {
                for (const QXmlStreamAttribute &a : reader.attributes()) {
                    if (a.name() != QLatin1String("name"))
                        add(frame.label, a.name().toString(), a.value().toString());
                }
            }
            stack.append(frame);
        } else if (reader.isCharacters() && !stack.isEmpty()) {
            stack.last().text += reader.text();
        } else if (reader.isEndElement() && !stack.isEmpty()) {
            const Frame frame = stack.takeLast();
            if (!frame.hasChildren && !frame.label.isEmpty())
                add(frame.label, frame.prefix + frame.tag, frame.text.trimmed());
        }
    }
    return out;
}

} // namespace

QList<Difference> compare(const QByteArray &amplifierText, const QByteArray &openText)
{
    const QList<QPair<QString, Setting>> held = settingsOf(amplifierText);
    const QList<QPair<QString, Setting>> open = settingsOf(openText);
    QHash<QString, int> openAt;
    for (int i = 0; i < open.size(); ++i)
        openAt.insert(open.at(i).first, i);

    QList<Difference> out;
    QHash<QString, bool> inHeld;
    for (const auto &h : held) {
        inHeld.insert(h.first, true);
        const auto it = openAt.constFind(h.first);
        const QString openValue = it == openAt.cend() ? QLatin1String(NoValue) : open.at(*it).second.value;
        if (it == openAt.cend() || openValue != h.second.value)
            out.append({h.second.element, h.second.parameter, h.second.value, openValue});
    }
    for (const auto &o : open) {
        if (!inHeld.contains(o.first))
            out.append({o.second.element, o.second.parameter, QLatin1String(NoValue), o.second.value});
    }
    return out;
}

} // namespace DesignComparison
