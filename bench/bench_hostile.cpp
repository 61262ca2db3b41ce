// Reading untrusted documents: each case is an 8 MB (or smaller) document
// built to make a parser's work grow, read as "Load From Disk" reads it
// (conversion stylesheet, then the project reader). One case a run, so that
// the process's peak memory is the case's own:
//
//   bench_hostile CASE      prints  CASE <accepted|refused> <bytes>
//   bench_hostile --list    prints  the case names
//
// run_all.py times each run and takes its peak resident memory from the
// operating system.

#include "DesignConverter.h"
#include "DesignLoader.h"
#include "DocumentScan.h"
#include "ElemModel.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

constexpr int Limit = int(DesignConverter::MaxDocumentBytes);

// Repeats `unit` between head and tail until the document is just under the limit.
QByteArray filled(const QByteArray &head, const QByteArray &unit, const QByteArray &tail)
{
    const int count = (Limit - head.size() - tail.size()) / unit.size();
    return head + unit.repeated(count) + tail;
}

const std::map<std::string, std::function<QByteArray()>> &cases()
{
    static const std::map<std::string, std::function<QByteArray()>> all = {
        // One 100 kB entity used in attribute values all through the document.
        {"entity-in-attributes",
         [] {
             return filled("<!DOCTYPE project [<!ENTITY e \"" + QByteArray(100 * 1024, 'x') + "\">]>\n<project>",
                           "<mixer2 name=\"&e;\"/>", "</project>");
         }},
        // Nested entities (a billion laughs) in element content.
        {"nested-entities",
         [] {
             QByteArray doc = "<!DOCTYPE project [<!ENTITY l0 \"lollollollol\">";
             for (int i = 1; i <= 20; ++i)
                 doc += "<!ENTITY l" + QByteArray::number(i) + " \""
                     + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
             return doc + "]><project><mixer2 name=\"M\">&l20;</mixer2></project>";
         }},
        // As many attributes on one element as fit.
        {"attributes-on-one-element", [] { return filled("<project><mixer2", " a=\"1\"", "/></project>"); }},
        // Elements nested as deep as fit.
        {"deep-nesting",
         [] {
             const int depth = (Limit - 40) / 7;
             return "<project>" + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth) + "</project>";
         }},
        // More elements than any design has, as many as fit.
        {"many-elements",
         [] {
             return filled("<project>", "<mixer2 name=\"M\"><i2c_addr>21</i2c_addr></mixer2>\n",
                           "<optiongroup/></project>");
         }},
        // Just under the element limit, with text filling the document: read.
        {"most-elements-allowed",
         [] {
             const int elements = DocumentScan::MaxElements - 10;
             const int filler = (Limit - 64) / (elements / 2) - 48;
             const QByteArray unit = "<mixer2 name=\"M\"><i2c_addr>" + QByteArray(filler, '1')
                 + "</i2c_addr></mixer2>\n";
             return "<project>" + unit.repeated(elements / 2) + "<optiongroup/></project>";
         }},
        // Elements with nearly as many attributes as allowed, as many as fit.
        {"many-attributes",
         [] {
             QByteArray element = "<mixer2";
             for (int i = 0; i < DocumentScan::MaxAttributesPerElement - 1; ++i)
                 element += " a" + QByteArray::number(i) + "=\"\"";
             return filled("<project>", element + "/>\n", "</project>");
         }},
        // Just under the attribute limit, with values filling the document: read.
        {"most-attributes-allowed",
         [] {
             const int perElement = 200;
             const int elementCount = (DocumentScan::MaxAttributes - 10) / perElement;
             const int value = (Limit - 64) / (elementCount * perElement) - 12;
             QByteArray element = "<mixer2";
             for (int i = 0; i < perElement; ++i)
                 element += " a" + QByteArray::number(i % 100) + QByteArray::number(i / 100) + "=\""
                     + QByteArray(value, 'v') + "\"";
             return "<project>" + (element + "/>\n").repeated(elementCount) + "</project>";
         }},
        // One element whose text fills the document: read.
        {"one-long-text",
         [] { return filled("<project><mixer2 name=\"M\"><i2c_addr>", "1", "</i2c_addr></mixer2></project>"); }},
        // As many character references as fit.
        {"character-references", [] { return filled("<project><mixer2 name=\"", "&#x41;", "\"/></project>"); }},
    };
    return all;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bench_hostile CASE | --list\n", stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const auto &entry : cases())
            std::printf("%s\n", entry.first.c_str());
        return 0;
    }
    const auto it = cases().find(argv[1]);
    if (it == cases().end()) {
        std::fprintf(stderr, "no case %s\n", argv[1]);
        return 2;
    }
    const QByteArray document = it->second();
    const ConversionResult converted = DesignConverter::convertText(document);
    bool accepted = false;
    if (converted.ok)
        accepted = DesignLoader::parseDesign(converted.text).model != nullptr;
    std::printf("%s %s %d\n", argv[1], accepted ? "accepted" : "refused", int(document.size()));
    return 0;
}
