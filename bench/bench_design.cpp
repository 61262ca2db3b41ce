// Design load of the "KX30" built-in design, step by step:
//
//   BM_DesignStylesheet: the conversion stylesheet over the design text as
//       the resource holds it (the compiled stylesheet is kept by the
//       converter, as in the program).
//   BM_DesignReader:     the full project reader over the converted text, into
//       a new model.
//   BM_DesignWriter:     the project writer (ElemModel::toXml) of that model.
//   BM_DesignLoad:       all three in a row, as a load followed by a save does.
#include "BuiltInDesigns.h"
#include "DesignConverter.h"
#include "ElemModel.h"
#include "ProjectReader.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const char *const Kx30Design = BuiltInDesigns::Kx30Design;

QByteArray resourceText()
{
    initDesignResources();
    QFile file(QString::fromLatin1(Kx30Design));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", Kx30Design);
        std::exit(1);
    }
    return file.readAll();
}

QByteArray convertedText()
{
    const ConversionResult converted = DesignConverter::convertText(resourceText());
    if (!converted.ok) {
        std::fprintf(stderr, "the KX30 design does not convert\n");
        std::exit(1);
    }
    return converted.text;
}

void BM_DesignStylesheet(benchmark::State &state)
{
    const QByteArray text = resourceText();
    for (auto _ : state) {
        ConversionResult r = DesignConverter::convertText(text);
        benchmark::DoNotOptimize(r.text.data());
    }
    state.counters["bytes_in"] = double(text.size());
}
BENCHMARK(BM_DesignStylesheet)->Unit(benchmark::kMicrosecond);

void BM_DesignReader(benchmark::State &state)
{
    const QByteArray text = convertedText();
    for (auto _ : state) {
        auto model = std::make_unique<ElemModel>();
        ProjectReader reader;
        const bool ok = reader.read(text, model.get());
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_DesignReader)->Unit(benchmark::kMicrosecond);

void BM_DesignWriter(benchmark::State &state)
{
    const QByteArray text = convertedText();
    ElemModel model;
    ProjectReader reader;
    if (!reader.read(text, &model))
        state.SkipWithError("the KX30 design does not read");
    for (auto _ : state) {
        QString xml = model.toXml();
        benchmark::DoNotOptimize(xml.data());
    }
}
BENCHMARK(BM_DesignWriter)->Unit(benchmark::kMicrosecond);

void BM_DesignLoad(benchmark::State &state)
{
    const QByteArray text = resourceText();
    for (auto _ : state) {
        const ConversionResult r = DesignConverter::convertText(text);
        auto model = std::make_unique<ElemModel>();
        ProjectReader reader;
        reader.read(r.text, model.get());
        QString xml = model->toXml();
        benchmark::DoNotOptimize(xml.data());
    }
}
BENCHMARK(BM_DesignLoad)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
