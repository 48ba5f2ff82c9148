// A libFuzzer-style driver for compilers without libFuzzer: feeds the seed files and then a
// bounded number of seeded mutations of them (bit flips, byte and token insertions, deletions,
// splices) to LLVMFuzzerTestOneInput. Usage: backup_decode_fuzz [iterations] [seed] [seed files...]
// With ORVANTA_FUZZ_ITERATIONS set, that many iterations.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

// Replays every seed input unchanged and then feeds mutated copies to the fuzz target, with all
// random choices drawn from one seeded generator. Some mutants join the corpus, so later rounds
// can build on them or splice pieces of them into others. The target reports a failure by ending
// the process, so reaching the final message means that no input failed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

const std::vector<QByteArray>& tokens()
{
    // Built once, on the first call. Some entries sit at limits: 1e400 is too large for a double,
    // and 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds.
    static const std::vector<QByteArray> list = {
        "null", "true", "false", "[]", "{}", "\"\"", "0", "-1", "1.0", "1e400", "18446744073709551616", ",", ":", "\"",
        "\\u0000", "\\ud800", "\xc3\xa9", "\xf0\x9f\x97\x93", "\"app\"", "\"orvanta\"", "\"version\"", "\"events\"",
        "\"exportedAt\"", "\"uid\"", "\"title\"", "\"notes\"", "\"startAt\"", "\"endAt\"", "\"allDay\"", "\"repeat\"",
        "\"weekly\"", "\"weekdays\"", "\"repeatUntil\"", "\"reminderMinutes\"", "\"reminderDaysBefore\"",
        "\"createdAt\"", "\"updatedAt\"", "\"color\"", "\"#A1B2C3\"", "\"9999-12-31T23:30\"", "\"0000-01-01\"",
        "\"2024-02-29T23:59:59.999+14:00\"", "\"9999-12-31T23:59:59-01:00\"", "\"0000-01-01T00:00:00+01:00\"",
        "   ", "\t", "\n"};
    return list;
}

// Applies one to four random changes to its own copy of the input. The corpus must not be empty,
// because splicing picks an index modulo its size.
QByteArray mutate(QByteArray input, const std::vector<QByteArray>& corpus, std::mt19937_64& random)
{
    const int steps = 1 + int(random() % 4);
    for (int step = 0; step < steps; ++step) {
        const qsizetype size = input.size();
        // The position may equal the size, so that an insertion can append. Changes to existing
        // bytes use at % size instead: with size 10, at 10 wraps to 0. They are skipped for empty
        // input, where the modulo would divide by zero.
        const qsizetype at = size ? qsizetype(random() % (size + 1)) : 0;
        switch (random() % 7) {
        case 0: // flip a bit
            if (size)
                input[at % size] = char(input[at % size] ^ char(1 << (random() % 8)));
            break;
        case 1: // a random byte
            input.insert(at, char(random() % 256));
            break;
        case 2: // drop a run
            if (size)
                input.remove(at % size, qsizetype(1 + random() % 16));
            break;
        case 3: // a token of the format
            input.insert(at, tokens()[random() % tokens().size()]);
            break;
        case 4: { // splice a piece of another input
            const QByteArray& other = corpus[random() % corpus.size()];
            if (!other.isEmpty()) {
                const qsizetype from = qsizetype(random() % other.size());
                input.insert(at, other.mid(from, qsizetype(1 + random() % 64)));
            }
            break;
        }
        case 5: // repeat a run
            if (size) {
                const qsizetype from = at % size;
                // mid() makes a separate array and stops at the end of the input, so inserting
                // cannot disturb the run being copied.
                input.insert(from, input.mid(from, qsizetype(1 + random() % 32)));
            }
            break;
        default: // replace a digit
            // Changes the first digit at or after the position, and nothing when there is none.
            for (qsizetype i = at; i < size; ++i) {
                if (input[i] >= '0' && input[i] <= '9') {
                    input[i] = char('0' + random() % 10);
                    break;
                }
            }
        }
    }
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    // atoll gives 0 for text that is not a number, and then only the seed files are run.
    long long iterations = argc > 1 ? std::atoll(argv[1]) : 20000;
    if (const char* env = std::getenv("ORVANTA_FUZZ_ITERATIONS"))
        iterations = std::atoll(env);
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240305;
    std::vector<QByteArray> corpus;
    for (int i = 3; i < argc; ++i) {
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        // Lists the files directly inside a folder, without descending into subfolders. Files that
        // cannot be opened are skipped below.
        const QStringList files = info.isDir() ? QDir(info.filePath()).entryList(QDir::Files) : QStringList{};
        for (const QString& name : info.isDir() ? files : QStringList{info.filePath()}) {
            QFile file(info.isDir() ? QDir(info.filePath()).filePath(name) : name);
            if (file.open(QIODevice::ReadOnly))
                corpus.push_back(file.readAll());
        }
    }
    // The loop below takes an index modulo the corpus size, so there must be at least one input.
    if (corpus.empty())
        corpus.push_back("{\"app\": \"orvanta\", \"version\": 1, \"events\": []}");
    for (const QByteArray& input : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
    std::mt19937_64 random(seed);
    for (long long i = 0; i < iterations; ++i) {
        QByteArray input = mutate(corpus[random() % corpus.size()], corpus, random);
        // Keeps about one mutant in sixteen until the corpus holds 512 inputs. The random draw
        // comes first, so it is made even when the corpus is full.
        if (random() % 16 == 0 && corpus.size() < 512)
            corpus.push_back(input); // keep some mutants to mutate further
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
    }
    std::printf("backup fuzz: %lld inputs, seed %llu, no failure\n", iterations + (long long)corpus.size(),
                (unsigned long long)seed);
    return 0;
}
