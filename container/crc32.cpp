#include "container/crc32.h"

#include "common/byte_order.h"

namespace suite {
namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320u;
constexpr int Slices = 16;

// The polynomial as the tables' filling reads it: through a volatile, so
// that the compiler cannot compute the tables beforehand and store them.
volatile std::uint32_t polynomialAtRunTime = Polynomial;

// Table k gives the CRC of a byte followed by k zero bytes, so sixteen input
// bytes fold into the CRC with sixteen independent look-ups per step. They
// are filled when the program starts, before any thread (some microseconds),
// rather than stored: sixteen kilobytes that the programs' files need not
// carry.
std::uint32_t Tables[Slices][256];

struct TableFiller {
    TableFiller() {
        const std::uint32_t polynomial = polynomialAtRunTime;
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ polynomial : c >> 1;
            Tables[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < Slices; ++k) Tables[k][i] = (Tables[k - 1][i] >> 8) ^ Tables[0][Tables[k - 1][i] & 0xFF];
    }
};

const TableFiller FillTables;

}  // namespace

std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc) {
    const auto& t = Tables;
    std::uint32_t c = ~crc;
    if (data == nullptr) return crc;
    while (size >= Slices) {
        std::uint32_t a = LoadLe32(data) ^ c;
        std::uint32_t b = LoadLe32(data + 4);
        std::uint32_t d = LoadLe32(data + 8);
        std::uint32_t e = LoadLe32(data + 12);
        c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
            t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
        data += Slices;
        size -= Slices;
    }
    while (size-- != 0) c = (c >> 8) ^ t[0][(c ^ *data++) & 0xFF];
    return ~c;
}

}  // namespace suite
