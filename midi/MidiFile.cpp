#include "midi/MidiFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "midi/BulkMemory.h"
#include "midi/MidiError.h"

namespace {

// Files and track bytes above this size are parsed several tracks at once: below it, starting
// threads would cost more than they save. million.mid (8 MB, 16 tracks) reads in 31.6 ms so,
// 96.1 ms one track after the other: 64 ms of its whole open of 120 ms (blackmidi_run,
// medians of 7 runs on a busy machine).
constexpr size_t kParallelAbove = size_t(1) << 20;

// Reads up to Bytes at Offset of the file into Data. Returns how many came before the end of
// the file (it may have shrunk since its size was taken) or an error, which sets Errno.
size_t ReadAt(int Fd, uint8_t* Data, size_t Bytes, uint64_t Offset, int& Errno) {
    size_t Done = 0;
    while (Done < Bytes) {
        const ssize_t N = ::pread(Fd, Data + Done, Bytes - Done, off_t(Offset + Done));
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) Errno = errno;
        if (N <= 0) break;
        Done += size_t(N);
    }
    return Done;
}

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

// A RIFF MIDI file (.rmi): a RIFF chunk of form "RMID", whose "data" chunk holds a Standard
// MIDI File. Sub-chunk lengths are little endian, and a body of odd length is padded by a byte.
bool IsRiffMidi(const uint8_t* Data, size_t Size) {
    return Size >= 12 && std::memcmp(Data, "RIFF", 4) == 0 && std::memcmp(Data + 8, "RMID", 4) == 0;
}

// The body of the "data" chunk of a RIFF MIDI image, of which Readable bytes have arrived; its
// declared length may run past them (the chunk walk inside then fails as for any cut file).
std::pair<size_t, size_t> RiffMidiData(const uint8_t* Data, size_t Readable, int ReadErrno) {
    size_t At = 12;
    while (Readable - At >= 8) {
        const uint8_t* H = Data + At;
        const size_t Length =
            uint32_t(H[4]) | uint32_t(H[5]) << 8 | uint32_t(H[6]) << 16 | uint32_t(H[7]) << 24;
        At += 8;
        if (std::memcmp(H, "data", 4) == 0) return {At, Length};
        if (Length + (Length & 1) > Readable - At) break;
        At += Length + (Length & 1);
    }
    if (ReadErrno != 0) FailIo(ReadErrno);
    Fail("The RIFF file holds no MIDI data");
}

}  // namespace

// Where the chunk walk takes its bytes from: an open file or a memory image.
class TMidiFile::TChunkSource {
public:
    virtual ~TChunkSource() = default;
    virtual uint64_t Remaining() const = 0;
    // Exactly Count bytes, Count <= Remaining(); valid until the next call.
    virtual const uint8_t* Read(size_t Count) = 0;
    // True when what Read returned stays valid to the end of the load.
    virtual bool KeepsBytes() const { return false; }
};

// A memory image. Of a file read whole, only the first Readable bytes may have arrived: a
// read beyond them fails as reading that chunk from the file did (ReadErrno, or 0 when the
// file ended early).
class TMidiFile::TMemorySource final : public TMidiFile::TChunkSource {
public:
    TMemorySource(const uint8_t* Data, size_t Size, size_t Readable, int ReadErrno = 0)
        : Data(Data), Size(Size), Readable(Readable), ReadErrno(ReadErrno) {}
    uint64_t Remaining() const override { return Size - Pos; }
    const uint8_t* Read(size_t Count) override {
        if (Count > Readable - Pos) {
            if (ReadErrno != 0) FailIo(ReadErrno);
            FailBeyondEnd();
        }
        const uint8_t* Start = Data + Pos;
        Pos += Count;
        return Start;
    }
    bool KeepsBytes() const override { return true; }

private:
    const uint8_t* Data;
    size_t Size;
    size_t Readable;
    int ReadErrno;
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
    TBulkBlock Body;
};

TMidiFile::TMidiFile() = default;
TMidiFile::~TMidiFile() = default;
TMidiFile::TMidiFile(TMidiFile&&) noexcept = default;
TMidiFile& TMidiFile::operator=(TMidiFile&&) noexcept = default;

void TMidiFile::Reset() {
    FTracks.clear();
    FNumberOfTracks = 0;
    FTicksPerQuarter = 0;
    FFileFormat = TFileFormat::single;
    FBpm = 0;
}

void TMidiFile::LoadFile() {
    Reset();
    if (FFilename.empty()) Fail("Invalid filename");
    const int Fd = ::open(FFilename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) FailOpen(errno);
    TFileHandle File(Fd);
    struct stat St;
    if (::fstat(Fd, &St) != 0) FailIo(errno);
    // Opening a folder succeeds on Linux, and a pipe or device has no size to walk chunks by;
    // only regular files are read. (O_NONBLOCK above keeps a pipe without writer from hanging.)
    if (!S_ISREG(St.st_mode)) Fail("File access denied");
    const uint64_t Size = St.st_size > 0 ? uint64_t(St.st_size) : 0;
    uint8_t Start[12];
    int StartErrno = 0;
    const bool Riff = IsRiffMidi(Start, ReadAt(Fd, Start, sizeof Start, 0, StartErrno));
    if ((Size > kParallelAbove || Riff) && Size <= SIZE_MAX) {
        // A large file is read whole, so that its track bodies can be parsed side by side; a
        // RIFF one, to find the file inside.
        TBulkBlock Image;
        try {
            Image.Reserve(size_t(Size));
        } catch (const std::bad_alloc&) {
            Fail("Out of memory");
        }
        int ReadErrno = 0;
        const size_t Done = ReadAt(Fd, Image.Data, size_t(Size), 0, ReadErrno);
        LoadImage(Image.Data, size_t(Size), Done, ReadErrno);
        return;
    }
    TFileSource Source(Fd, Size);
    ReadChunks(Source);
}

void TMidiFile::LoadFromMemory(const uint8_t* Data, size_t Size) {
    Reset();
    LoadImage(Data, Size, Size, 0);
}

void TMidiFile::LoadImage(const uint8_t* Data, size_t Size, size_t Readable, int ReadErrno) {
    if (IsRiffMidi(Data, Readable)) {
        const auto [Offset, Length] = RiffMidiData(Data, Readable, ReadErrno);
        Data += Offset;
        Size = Length;
        Readable = std::min(Readable - Offset, Length);
    }
    TMemorySource Source(Data, Size, Readable, ReadErrno);
    ReadChunks(Source);
}

void TMidiFile::ReadChunks(TChunkSource& Source) {
    // Where the bytes stay, track bodies are parsed after the walk; the outcome is the same as
    // parsing each in its turn, since a track touches only itself and Bpm.
    std::vector<TTrackBody> Bodies;
    try {
        std::exception_ptr WalkError;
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
                if (Kind == 2) {
                    if (Source.KeepsBytes())
                        Bodies.push_back({Body, Length});
                    else
                        ParseTrack(Body, Length);
                }
            }
        } catch (const EMidiFileError&) {
            // Comes after every body collected so far, so their own errors come first.
            WalkError = std::current_exception();
        }
        ParseTracks(Bodies);
        if (WalkError) std::rethrow_exception(WalkError);
    } catch (const std::bad_alloc&) {
        Fail("Out of memory");
    }
    FNumberOfTracks = int32_t(FTracks.size());
}

void TMidiFile::ParseTracks(const std::vector<TTrackBody>& Bodies) {
    const size_t N = Bodies.size();
    size_t Bytes = 0;
    for (const TTrackBody& B : Bodies) Bytes += B.Length;
    size_t Threads = 1;
    if (N > 1 && Bytes > kParallelAbove)
        Threads = std::min<size_t>(N, std::max(1u, std::thread::hardware_concurrency()));
    if (Threads == 1) {
        for (const TTrackBody& B : Bodies) ParseTrack(B.Data, B.Length);
        return;
    }

    // Each body is parsed into a track of its own with its own last tempo; the results are
    // then taken in file order, so that Bpm, the tracks kept and the error reported are those
    // of parsing one body after the other.
    std::vector<std::unique_ptr<TMidiTrack>> Tracks(N);
    std::vector<int32_t> Bpms(N, 0);  // 0: no tempo (a set tempo gives at least 3 bpm)
    std::vector<std::exception_ptr> Errors(N);
    FTracks.reserve(FTracks.size() + N);
    std::atomic<size_t> Next{0};
    auto Work = [&]() noexcept {
        for (size_t I; (I = Next.fetch_add(1, std::memory_order_relaxed)) < N;) {
            try {
                Tracks[I] = std::make_unique<TMidiTrack>();
                Tracks[I]->ReadBody(Bodies[I].Data, Bodies[I].Length, Bpms[I]);
            } catch (...) {
                Errors[I] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> Helpers;
    try {
        Helpers.reserve(Threads - 1);
        for (size_t T = 1; T < Threads; ++T) Helpers.emplace_back(Work);
    } catch (...) {
        // Fewer helpers (or none) only take longer: the calling thread does what is left.
    }
    Work();
    for (std::thread& T : Helpers) T.join();

    for (size_t I = 0; I < N; ++I) {
        if (Tracks[I]) FTracks.push_back(std::move(Tracks[I]));
        if (Bpms[I] != 0) FBpm = Bpms[I];
        if (Errors[I]) std::rethrow_exception(Errors[I]);
    }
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
    // Kept as it stands; a time code division is told apart where ticks are timed.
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
