#pragma once
// The system information file: a 14-byte head, the record, then picture sections
// (each a head followed by its content). All integers are little-endian.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct TSysInfoHead {
    char kind[6];  // "Bitmap", "ICOmap" or "jpeg", NUL-padded; unchecked before the record
    std::int64_t size;  // content bytes that follow the head
};

// A server address as stored: IPv4 octets first octet first, then the port.
struct TServerEntry {
    std::uint8_t address[4];
    std::int32_t port;
};

// Text fields hold scrambled text (see Decode), NUL-ended unless they fill the array.
struct TSysInfoRecord {
    std::uint8_t channelType;  // 0..3, which request channel to use
    std::uint8_t reserved[8];
    TServerEntry superTcpServer;  // channel type 1; address[3] is the line number shown
    TServerEntry tcpServer;       // channel type 2
    TServerEntry httpServer;      // channel types 0 and 3, and the registration server
    std::int32_t eventPort;
    char tickerHost[51];
    std::int32_t tickerPort;  // the chart history service listens on this port + 1
    char tickerUser[51];
    char tickerPassword[51];
    char unusedText[201];
    char updateHost[201];
    std::int32_t updatePort;
    char terminalManifest[51];
    char adminManifest[51];
    char footerText[201];
    char windowTitle[201];
    char fundPageAddress[201];
    char aboutText[20481];
};

#pragma pack(pop)

inline constexpr std::size_t kSysInfoHeadSize = 14;
inline constexpr std::size_t kSysInfoRecordSize = 21786;

static_assert(sizeof(TSysInfoHead) == kSysInfoHeadSize);
static_assert(offsetof(TSysInfoHead, size) == 6);
static_assert(sizeof(TServerEntry) == 8);
static_assert(sizeof(TSysInfoRecord) == kSysInfoRecordSize);
static_assert(offsetof(TSysInfoRecord, reserved) == 1);
static_assert(offsetof(TSysInfoRecord, superTcpServer) == 9);
static_assert(offsetof(TSysInfoRecord, tcpServer) == 17);
static_assert(offsetof(TSysInfoRecord, httpServer) == 25);
static_assert(offsetof(TSysInfoRecord, eventPort) == 33);
static_assert(offsetof(TSysInfoRecord, tickerHost) == 37);
static_assert(offsetof(TSysInfoRecord, tickerPort) == 88);
static_assert(offsetof(TSysInfoRecord, tickerUser) == 92);
static_assert(offsetof(TSysInfoRecord, tickerPassword) == 143);
static_assert(offsetof(TSysInfoRecord, unusedText) == 194);
static_assert(offsetof(TSysInfoRecord, updateHost) == 395);
static_assert(offsetof(TSysInfoRecord, updatePort) == 596);
static_assert(offsetof(TSysInfoRecord, terminalManifest) == 600);
static_assert(offsetof(TSysInfoRecord, adminManifest) == 651);
static_assert(offsetof(TSysInfoRecord, footerText) == 702);
static_assert(offsetof(TSysInfoRecord, windowTitle) == 903);
static_assert(offsetof(TSysInfoRecord, fundPageAddress) == 1104);
static_assert(offsetof(TSysInfoRecord, aboutText) == 1305);
