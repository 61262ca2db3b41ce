#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class Elem;
class ElemContainer;
class ElemFilterBank;
class ElemModel;
class ElemOption;
class ElemOptiongroup;

// Shared machinery of the two project readers.
//
// What the readers accept: any well-formed document whose first element is
// `project`, in any indentation, with its children in any order and number.
// Unknown elements are skipped with everything inside them; unknown
// parameter tags are skipped; a missing tag leaves the constructor default;
// numbers are read in the C locale and text that does not parse gives 0.
// A document that breaks off or stops being well-formed after the root start
// tag ends the reading there: what was read or begun stays in the model and
// the read still succeeds. A document without a `project` root fails with
// "ERROR: Not a 'project' file". Reading is iterative (no recursion on the
// document's depth) and each element costs time and memory in proportion to
// its text, so any byte string ends in bounded time.
class DesignXmlReader
{
public:
    virtual ~DesignXmlReader() = default;

    // Reads `bytes` into `model`; false when the document's root is not `project`.
    bool read(const QByteArray &bytes, ElemModel *model);

    // The stream reader's error text after a failed read.
    QString errorString() const { return m_xml.errorString(); }

protected:
    // Handles one child element of `project`; the reader is positioned on its
    // start tag and must leave it on its end tag.
    virtual void readProjectChild(ElemModel *model) = 0;

    // Reads one ordinary element of the named kind into `container` and
    // returns true, or returns false (leaving the reader where it was) when
    // the name is not one of the ten ordinary kinds.
    bool readOrdinaryElement(ElemContainer *container);
    // Reads the children of an `optiongroup` element: every `option` is
    // appended to `group`; the selection is taken from user_parameters and
    // factory_defaults only when `takeSelection` is set.
    void readOptions(ElemOptiongroup *group, bool takeSelection);

    QString readText();
    void skip() { m_xml.skipCurrentElement(); }
    bool nextChild() { return m_xml.readNextStartElement(); }
    bool isNamed(const char *name) const { return m_xml.name() == QLatin1String(name); }

    QXmlStreamReader m_xml;

private:
    void readBlockChildren(Elem *elem);
    void readFilterBank(ElemFilterBank *bank);
    template <typename Target>
    void readParameters(Target *target, int slot);
};
