#pragma once

// Writes the smallest SoundFont that plays: one preset (bank 0, program 0) whose one
// instrument loops a square wave of 441 Hz over the whole keyboard. It sounds nothing like a
// General MIDI font, so a test can hear which of the two a synthesizer uses.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tinysf {

using Bytes = std::vector<char>;

inline void Put(Bytes& B, uint32_t V, int Size) {
    for (int I = 0; I < Size; ++I) B.push_back(char(I < 4 ? (V >> (8 * I)) & 0xFF : 0));
}

inline void PutName(Bytes& B, const char* Name) {
    char Field[20] = {};
    std::strncpy(Field, Name, sizeof Field - 1);
    B.insert(B.end(), Field, Field + sizeof Field);
}

inline Bytes Chunk(const char* Id, const Bytes& Body) {
    Bytes B(Id, Id + 4);
    Put(B, uint32_t(Body.size()), 4);
    B.insert(B.end(), Body.begin(), Body.end());
    if (Body.size() % 2) B.push_back(0);
    return B;
}

inline Bytes List(const char* Type, const std::vector<Bytes>& Chunks) {
    Bytes Body(Type, Type + 4);
    for (const Bytes& C : Chunks) Body.insert(Body.end(), C.begin(), C.end());
    return Chunk("LIST", Body);
}

inline void Write(const std::string& Path) {
    constexpr uint32_t Frames = 1000;  // ten periods of 100 samples: loops seamlessly
    Bytes Samples;
    for (uint32_t I = 0; I < Frames + 46; ++I)  // 46 zero samples must follow each sample
        Put(Samples, I < Frames ? uint32_t(uint16_t(I % 100 < 50 ? 12000 : -12000)) : 0, 2);

    Bytes Version, Engine = {'E', 'M', 'U', '8', '0', '0', '0', 0},
                   Name = {'T', 'i', 'n', 'y', 0, 0};
    Put(Version, 2, 2);
    Put(Version, 1, 2);

    Bytes Phdr, Pbag, Pmod(10, 0), Pgen, Inst, Ibag, Imod(10, 0), Igen, Shdr;
    const auto Preset = [&](const char* N, uint32_t Bag) {
        PutName(Phdr, N);
        Put(Phdr, 0, 2);  // program
        Put(Phdr, 0, 2);  // bank
        Put(Phdr, Bag, 2);
        Put(Phdr, 0, 12);  // library, genre, morphology
    };
    Preset("Square", 0);
    Preset("EOP", 1);
    Put(Pbag, 0, 2), Put(Pbag, 0, 2), Put(Pbag, 1, 2), Put(Pbag, 0, 2);
    Put(Pgen, 41, 2), Put(Pgen, 0, 2), Put(Pgen, 0, 4);  // instrument 0; terminal
    PutName(Inst, "Square"), Put(Inst, 0, 2), PutName(Inst, "EOI"), Put(Inst, 1, 2);
    Put(Ibag, 0, 2), Put(Ibag, 0, 2), Put(Ibag, 2, 2), Put(Ibag, 0, 2);
    Put(Igen, 54, 2), Put(Igen, 1, 2);  // sample modes: loop
    Put(Igen, 53, 2), Put(Igen, 0, 2);  // sample 0
    Put(Igen, 0, 4);
    PutName(Shdr, "Square");
    Put(Shdr, 0, 4), Put(Shdr, Frames, 4), Put(Shdr, 0, 4), Put(Shdr, Frames, 4);
    Put(Shdr, 44100, 4);
    Put(Shdr, 69, 1), Put(Shdr, 0, 1), Put(Shdr, 0, 2), Put(Shdr, 1, 2);  // A4, mono
    PutName(Shdr, "EOS");
    Put(Shdr, 0, 26);

    Bytes Body = {'s', 'f', 'b', 'k'};
    for (const Bytes& L :
         {List("INFO", {Chunk("ifil", Version), Chunk("isng", Engine), Chunk("INAM", Name)}),
          List("sdta", {Chunk("smpl", Samples)}),
          List("pdta", {Chunk("phdr", Phdr), Chunk("pbag", Pbag), Chunk("pmod", Pmod),
                        Chunk("pgen", Pgen), Chunk("inst", Inst), Chunk("ibag", Ibag),
                        Chunk("imod", Imod), Chunk("igen", Igen), Chunk("shdr", Shdr)})})
        Body.insert(Body.end(), L.begin(), L.end());
    const Bytes File = Chunk("RIFF", Body);
    std::ofstream(Path, std::ios::binary).write(File.data(), std::streamsize(File.size()));
}

}  // namespace tinysf
