#include "midi/MidiFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "midi/BulkMemory.h"
#include "midi/MidiError.h"

namespace {

[[noreturn]] void Fail(const std::string& Message) {
    throw EMidiFileError(Message);
}

[[noreturn]] void FailIo(int Errno) {
    Fail("I/O error " + std::to_string(Errno));
}

[[noreturn]] void FailBeyondEnd() {
    Fail("Read beyond end of file");
}

// Owns an open file descriptor; closes it on every way out.
class TFileHandle {
public:
    explicit TFileHandle(int Fd) : Fd(Fd) {}
    ~TFileHandle() {
        if (Fd >= 0) ::close(Fd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

[[noreturn]] void FailOpen(int Errno) {
    switch (Errno) {
        case ENOENT:
            Fail("File not found");
        case ENAMETOOLONG:
        case ENOTDIR:
            Fail("Invalid filename");
        case EMFILE:
        case ENFILE:
            Fail("Too many open files");
        case EACCES:
        case EPERM:
        case EISDIR:
            Fail("File access denied");
        default:
            FailIo(Errno);
    }
}

}  // namespace

// Where the chunk walk takes its bytes from: an open file or a memory image.
class TMidiFile::TChunkSource {
public:
    virtual ~TChunkSource() = default;
    virtual uint64_t Remaining() const = 0;
    // Exactly Count bytes, Count <= Remaining(); valid until the next call.
    virtual const uint8_t* Read(size_t Count) = 0;
};

class TMidiFile::TMemorySource final : public TMidiFile::TChunkSource {
public:
    TMemorySource(const uint8_t* Data, size_t Size) : Data(Data), Size(Size) {}
    uint64_t Remaining() const override { return Size - Pos; }
    const uint8_t* Read(size_t Count) override {
        const uint8_t* Start = Data + Pos;
        Pos += Count;
        return Start;
    }

private:
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
};

class TMidiFile::TFileSource final : public TMidiFile::TChunkSource {
public:
    TFileSource(int Fd, uint64_t Size) : Fd(Fd), Size(Size) {}
    uint64_t Remaining() const override { return Size - Pos; }

    const uint8_t* Read(size_t Count) override {
        uint8_t* Target = ChunkHeader;
        if (Count > sizeof ChunkHeader) {
            // A body's buffer serves the next bodies that fit; a larger one replaces it, the
            // old buffer going before the new one is allocated.
            if (Count > Body.Size) {
                Body.Reset();
                try {
                    Body.Allocate(Count);
                } catch (const std::bad_alloc&) {
                    Fail("Out of memory");
                }
            }
            Target = Body.Data;
        }
        // One read per chunk body; the loop only continues after an interrupted or short read.
        size_t Done = 0;
        while (Done < Count) {
            const ssize_t N = ::read(Fd, Target + Done, Count - Done);
            if (N < 0) {
                if (errno == EINTR) continue;
                FailIo(errno);
            }
            if (N == 0) FailBeyondEnd();  // the file shrank while being read
            Done += size_t(N);
        }
        Pos += Count;
        return Target;
    }

private:
    int Fd;
    uint64_t Size;
    uint64_t Pos = 0;
    uint8_t ChunkHeader[8];
    struct TBuffer {
        uint8_t* Data = nullptr;
        size_t Size = 0;
        ~TBuffer() { Reset(); }
        void Allocate(size_t Bytes) {
            Data = static_cast<uint8_t*>(AllocateBulk(Bytes));
            Size = Bytes;
        }
        void Reset() {
            FreeBulk(Data, Size);
            Data = nullptr;
            Size = 0;
        }
    } Body;
};

TMidiFile::TMidiFile() = default;
TMidiFile::~TMidiFile() = default;

void TMidiFile::LoadFile() {
    FTracks.clear();
    if (FFilename.empty()) Fail("Invalid filename");
    const int Fd = ::open(FFilename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) FailOpen(errno);
    TFileHandle File(Fd);
    struct stat St;
    if (::fstat(Fd, &St) != 0) FailIo(errno);
    // Opening a folder succeeds on Linux, and a pipe or device has no size to walk chunks by;
    // only regular files are read. (O_NONBLOCK above keeps a pipe without writer from hanging.)
    if (!S_ISREG(St.st_mode)) Fail("File access denied");
    TFileSource Source(Fd, St.st_size > 0 ? uint64_t(St.st_size) : 0);
    ReadChunks(Source);
}

void TMidiFile::LoadFromMemory(const uint8_t* Data, size_t Size) {
    FTracks.clear();
    TMemorySource Source(Data, Size);
    ReadChunks(Source);
}

void TMidiFile::ReadChunks(TChunkSource& Source) {
    try {
        while (Source.Remaining() > 0) {
            if (Source.Remaining() < 8) FailBeyondEnd();
            const uint8_t* H = Source.Read(8);
            int Kind = 0;
            if (std::memcmp(H, "MThd", 4) == 0) Kind = 1;
            if (std::memcmp(H, "MTrk", 4) == 0) Kind = 2;
            const uint32_t Length =
                uint32_t(H[4]) << 24 | uint32_t(H[5]) << 16 | uint32_t(H[6]) << 8 | H[7];
            // Checked before anything is allocated: a bogus length must not claim memory.
            if (Length > Source.Remaining()) FailBeyondEnd();
            const uint8_t* Body = Source.Read(Length);
            if (Kind == 1) ParseHeader(Body, Length);
            if (Kind == 2) ParseTrack(Body, Length);
        }
    } catch (const std::bad_alloc&) {
        Fail("Out of memory");
    }
    FNumberOfTracks = int32_t(FTracks.size());
}

void TMidiFile::ParseHeader(const uint8_t* Body, size_t Length) {
    // A short header sets only the values whose bytes are all there.
    if (Length >= 2) {
        switch (Body[1]) {  // the high byte of the format word is ignored
            case 0:
                FFileFormat = TFileFormat::single;
                break;
            case 1:
                FFileFormat = TFileFormat::multi_synch;
                break;
            case 2:
                FFileFormat = TFileFormat::multi_asynch;
                break;
            default:
                break;
        }
    }
    if (Length >= 4) FNumberOfTracks = Body[2] * 256 + Body[3];
    // A time-code division is not told apart: it counts as ticks per quarter.
    if (Length >= 6) FTicksPerQuarter = Body[4] * 256 + Body[5];
}

void TMidiFile::ParseTrack(const uint8_t* Body, size_t Length) {
    FTracks.push_back(std::make_unique<TMidiTrack>());
    FTracks.back()->ReadBody(Body, Length, FBpm);
}

void TMidiFile::SetBpm(int32_t Value) {
    if (Value == FBpm) return;
    const uint32_t V = uint32_t(Value);
    // Value 0, or one above 60000000 as unsigned, would divide by zero: keep Bpm as it is.
    if (V == 0 || V > 60000000u) return;
    FBpm = int32_t(60000000u / (60000000u / V));
}

TMidiTrack* TMidiFile::TrackAt(int32_t Index) const {
    if (Index < 0 || Index >= int32_t(FTracks.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FTracks[size_t(Index)].get();
}
