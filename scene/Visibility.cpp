#include "scene/Visibility.h"

#include <algorithm>
#include <limits>

#include "scene/Projection.h"

TView ComputeView(const TFrustum& F, const TLookAt& Look) {
    TView View;
    const double P[4][4] = {
        {2 * F.Near / (F.Right - F.Left), 0, (F.Right + F.Left) / (F.Right - F.Left), 0},
        {0, 2 * F.Near / (F.Top - F.Bottom), (F.Top + F.Bottom) / (F.Top - F.Bottom), 0},
        {0, 0, -(F.Far + F.Near) / (F.Far - F.Near), -2 * F.Far * F.Near / (F.Far - F.Near)},
        {0, 0, -1, 0}};
    const TVec Rows[3] = {Look.S, Look.U, Scaled(Look.F, -1)};
    double V[4][4] = {};
    for (int I = 0; I < 3; ++I) {
        V[I][0] = Rows[I].X;
        V[I][1] = Rows[I].Y;
        V[I][2] = Rows[I].Z;
        V[I][3] = -Dot(Rows[I], Look.Eye);
    }
    V[3][3] = 1;
    double M[4][4];
    for (int I = 0; I < 4; ++I)
        for (int J = 0; J < 4; ++J) {
            M[I][J] = 0;
            for (int K = 0; K < 4; ++K) M[I][J] += P[I][K] * V[K][J];
        }
    // Left, right, bottom, top, near, far: w + x, w - x, w + y, w - y, w + z, w - z.
    for (int K = 0; K < 6; ++K) {
        const int Row = K / 2;
        const double Sign = K % 2 ? -1 : 1;
        double* Plane = View.Planes[K];
        for (int J = 0; J < 4; ++J) Plane[J] = M[3][J] + Sign * M[Row][J];
        const double N = std::sqrt(Plane[0] * Plane[0] + Plane[1] * Plane[1] + Plane[2] * Plane[2]);
        if (N > 0)
            for (int J = 0; J < 4; ++J) Plane[J] /= N;
    }
    View.Near = F.Near;
    View.Far = F.Far;
    View.Left = F.Left;
    View.Right = F.Right;
    View.Bottom = F.Bottom;
    View.Top = F.Top;
    View.W = F.ViewportWidth;
    View.H = F.ViewportHeight;
    View.Eye = Look.Eye;
    View.S = Look.S;
    View.U = Look.U;
    View.F = Look.F;
    return View;
}

// Coarse knowledge of the finished depth buffer, to leave out objects that cannot show:
// per tile of Tile x Tile pixels, a depth (along the line of sight) that some drawn object is
// known to reach at every pixel centre of the tile. Each block of Block x Block pixels keeps
// the farthest of its tiles' depths, so that most hidden objects pass block by block and fine
// tiles cost little. Boxes register as themselves: their front faces cover every pixel centre
// whose ray meets the box, no farther than where the ray enters it.
class TOcclusion {
public:
    static constexpr int PerBlock = 2;

    // Starts a frame: nothing drawn covers anything yet. The buffers stay for the next frame.
    void Reset(const TView& V) {
        FV = V;
        // Tiles of 2 x 2 pixels at 640 x 480, as coarse in the picture at larger sizes: the
        // test's cost stays that of 640 x 480 (at 1280 x 720 it took 11 ms of a frame of 24
        // with tiles of 2).
        FTile = 2 * std::max(1, static_cast<int>(std::lround(std::max(V.W, V.H) / 640.0)));
        FBlock = FTile * PerBlock;
        FTilesX = (V.W + FTile - 1) / FTile;
        FTilesY = (V.H + FTile - 1) / FTile;
        FDepth.assign(static_cast<size_t>(FTilesX) * FTilesY,
                      std::numeric_limits<double>::infinity());
        FBlocksX = (FTilesX + PerBlock - 1) / PerBlock;
        FBlocksY = (FTilesY + PerBlock - 1) / PerBlock;
        FBlockDepth.assign(static_cast<size_t>(FBlocksX) * FBlocksY,
                           std::numeric_limits<double>::infinity());
        FPixelWorld = (V.Right - V.Left) / V.W / V.Near;  // world size of a pixel at depth 1
        FTileReach = TReach(V, FTile);
        FBlockReach = TReach(V, FBlock);
        FWindowScaleX = V.Near * V.W / (V.Right - V.Left);
        FWindowScaleY = V.Near * V.H / (V.Top - V.Bottom);
        FWindowOffsetX = -V.Left * V.W / (V.Right - V.Left);
        FWindowOffsetY = -V.Bottom * V.H / (V.Top - V.Bottom);
    }

    // The largest angle between the ray through the centre of a square of Size x Size pixels
    // and the ray through any pixel centre in it, plus a twentieth of a pixel for the GL's
    // rounding. Rays leave the eye through the near plane at least Near from the eye, and a
    // ball of radius H there is seen within asin(H / Near).
    struct TReach {
        double Cos = 1, Sin = 0;
        TReach() = default;
        TReach(const TView& V, int Size) {
            const double PX = (V.Right - V.Left) / V.W, PY = (V.Top - V.Bottom) / V.H;
            const double H = ((Size - 1) / 2.0 + 0.05) * std::sqrt(PX * PX + PY * PY);
            const double A = std::asin(std::min(H / V.Near, 1.0));
            Cos = std::cos(A);
            Sin = std::sin(A);
        }
    };

    // The cone of rays from the eye that meet a ball (eye centre C, radius R).
    class TOutline {
    public:
        TOutline(TVec C, double R) : FC(C) {
            const double D2 = Dot(C, C);
            FInside = !(D2 > R * R);
            if (!FInside) {
                FDist = std::sqrt(D2);
                FSin = R / FDist;
                FCos = std::sqrt(1 - FSin * FSin);
            }
        }
        // Whether some ray within the reach's angle of ray D may meet the ball.
        bool MayReach(TVec D, const TReach& Reach) const {
            if (FInside) return true;
            // cos of the widened cone: the ball's half angle plus the reach.
            const double Cos = FCos * Reach.Cos - FSin * Reach.Sin;
            if (Cos <= 1e-9) return true;  // a right angle or wider: anything may
            const double Along = Dot(D, FC);
            if (Along <= 0) return false;
            return Along * Along >= Dot(D, D) * FDist * FDist * Cos * Cos * (1 - 1e-9);
        }

    private:
        TVec FC;
        bool FInside;
        double FDist = 0, FSin = 1, FCos = 0;
    };

    const TView& View() const { return FV; }

    // A point's depth along the line of sight and its eye coordinates.
    TVec ToEye(const double* P) const {
        const TVec D{P[0] - FV.Eye.X, P[1] - FV.Eye.Y, P[2] - FV.Eye.Z};
        return {Dot(D, FV.S), Dot(D, FV.U), Dot(D, FV.F)};  // Z is the depth (forward)
    }

    // Pixel-centre bounds (first, last in x and y, within the view) that a ball of radius R
    // around the eye point C can reach; false when it is not wholly between the clip planes.
    bool Bounds(TVec C, double R, int& X0, int& Y0, int& X1, int& Y1) const {
        if (C.Z - R <= FV.Near * 1.001 || C.Z + R >= FV.Far * 0.999) return false;
        double MinX = 1e300, MaxX = -1e300, MinY = 1e300, MaxY = -1e300;
        for (int K = 0; K < 8; ++K) {
            const double X = C.X + (K & 1 ? R : -R), Y = C.Y + (K & 2 ? R : -R),
                         Z = C.Z + (K & 4 ? R : -R);
            double W[3];
            ToWindow({X, Y, Z}, W);
            MinX = std::min(MinX, W[0]), MaxX = std::max(MaxX, W[0]);
            MinY = std::min(MinY, W[1]), MaxY = std::max(MaxY, W[1]);
        }
        X0 = static_cast<int>(std::max(std::ceil(MinX - 0.5 - 0.01), 0.0));
        Y0 = static_cast<int>(std::max(std::ceil(MinY - 0.5 - 0.01), 0.0));
        X1 = static_cast<int>(std::min(std::floor(MaxX - 0.5 + 0.01), FV.W - 1.0));
        Y1 = static_cast<int>(std::min(std::floor(MaxY - 0.5 + 0.01), FV.H - 1.0));
        return X0 <= X1 && Y0 <= Y1;
    }

    // The ray through a pixel centre, in eye coordinates; depth = parameter x Near.
    TVec Ray(double X, double Y) const {
        return {FV.Left + X / FV.W * (FV.Right - FV.Left),
                FV.Bottom + Y / FV.H * (FV.Top - FV.Bottom), FV.Near};
    }

    // Registers a ball (eye centre C, radius R inside the mesh) or a box (world centre, half
    // sizes); Outer is the radius of a ball around all of it.
    template <typename TEntry>
    void Add(TVec C, double Outer, int MinStep, int MaxCells, TEntry Entry) {
        int X0, Y0, X1, Y1;
        if (!Bounds(C, Outer, X0, Y0, X1, Y1)) return;
        // Tiles whose every pixel lies in the bounds; tile T holds the pixel centres from
        // FTile T + 0.5 to FTile T + FTile - 0.5, within the grid points FTile T + 0.5 and
        // FTile (T + 1) + 0.5 that neighbouring tiles share.
        const int TX0 = (X0 + FTile - 1) / FTile, TY0 = (Y0 + FTile - 1) / FTile;
        const int TX1 = std::min((X1 + 1) / FTile - 1, FTilesX - 1);
        const int TY1 = std::min((Y1 + 1) / FTile - 1, FTilesY - 1);
        if (TX0 > TX1 || TY0 > TY1) return;
        // Large bodies are sampled on a coarser grid of every Step-th point: a tile's pixel
        // centres also lie between the corners of the coarse cell around it.
        const int Step =
            std::max(MinStep, (std::max(TX1 - TX0, TY1 - TY0) + 1 + MaxCells - 1) / MaxCells);
        auto GridPoint = [Step](int T0, int T1, int I) { return std::min(T0 + I * Step, T1 + 1); };
        const int GW = (TX1 - TX0 + 1 + Step - 1) / Step + 1;
        const int GH = (TY1 - TY0 + 1 + Step - 1) / Step + 1;
        FGrid.resize(static_cast<size_t>(GW) * GH);
        for (int J = 0; J < GH; ++J)
            for (int I = 0; I < GW; ++I) {
                double Depth;
                const TVec D =
                    Ray(GridPoint(TX0, TX1, I) * FTile + 0.5, GridPoint(TY0, TY1, J) * FTile + 0.5);
                FGrid[static_cast<size_t>(J) * GW + I] =
                    Entry(D, Depth) ? Depth : std::numeric_limits<double>::infinity();
            }
        // The body is convex: its front surface's depth is convex over the screen, so the
        // corners bound every pixel centre between them.
        // Cell (I, J) of the grid holds the tiles from TX0 + I Step and TY0 + J Step.
        for (int J = 0; J + 1 < GH; ++J) {
            const int CY0 = TY0 + J * Step, CY1 = std::min(CY0 + Step - 1, TY1);
            for (int I = 0; I + 1 < GW; ++I) {
                const double* G = &FGrid[static_cast<size_t>(J) * GW + I];
                const double Max = std::max({G[0], G[1], G[GW], G[GW + 1]});
                if (Max == std::numeric_limits<double>::infinity()) continue;
                const int CX0 = TX0 + I * Step, CX1 = std::min(CX0 + Step - 1, TX1);
                for (int TY = CY0; TY <= CY1; ++TY) {
                    double* Row = &FDepth[static_cast<size_t>(TY) * FTilesX];
                    for (int TX = CX0; TX <= CX1; ++TX) Row[TX] = std::min(Row[TX], Max);
                }
            }
        }
        for (int BY = TY0 / PerBlock; BY <= TY1 / PerBlock; ++BY)
            for (int BX = TX0 / PerBlock; BX <= TX1 / PerBlock; ++BX) {
                double Max = 0;
                const int EndX = std::min((BX + 1) * PerBlock, FTilesX);
                const int EndY = std::min((BY + 1) * PerBlock, FTilesY);
                for (int TY = BY * PerBlock; TY < EndY; ++TY)
                    for (int TX = BX * PerBlock; TX < EndX; ++TX)
                        Max = std::max(Max, FDepth[static_cast<size_t>(TY) * FTilesX + TX]);
                FBlockDepth[static_cast<size_t>(BY) * FBlocksX + BX] = Max;
            }
    }

    void AddBox(const double* Centre, const double* Half, double Outer) {
        const TVec C = ToEye(Centre);
        const double Shrink = 0.05 * FPixelWorld * C.Z;
        double H[3];
        for (int I = 0; I < 3; ++I) {
            H[I] = Half[I] * (1 - 1e-4) - Shrink;
            if (H[I] <= 0) return;
        }
        const double O[3] = {FV.Eye.X - Centre[0], FV.Eye.Y - Centre[1], FV.Eye.Z - Centre[2]};
        Add(C, Outer, PerBlock, 32 / PerBlock, [&](TVec D, double& Depth) {
            // The eye ray in world coordinates (parameter as above), through three slabs.
            const double W[3] = {D.X * FV.S.X + D.Y * FV.U.X + D.Z * FV.F.X,
                                 D.X * FV.S.Y + D.Y * FV.U.Y + D.Z * FV.F.Y,
                                 D.X * FV.S.Z + D.Y * FV.U.Z + D.Z * FV.F.Z};
            double In = 0, Out = std::numeric_limits<double>::infinity();
            for (int I = 0; I < 3; ++I) {
                if (W[I] == 0) {
                    if (std::fabs(O[I]) >= H[I]) return false;
                    continue;
                }
                double T1 = (-H[I] - O[I]) / W[I], T2 = (H[I] - O[I]) / W[I];
                if (T1 > T2) std::swap(T1, T2);
                In = std::max(In, T1);
                Out = std::min(Out, T2);
            }
            if (!(In < Out) || In <= 0) return false;
            Depth = In * FV.Near;
            return true;
        });
    }

    // True when every pixel centre a ball (eye centre C, radius R) can reach already shows
    // something nearer than the ball, beyond the GL's rounding and depth resolution.
    // Without Fine, blocks that do not pass as a whole count as showing it: cheaper, for
    // objects that cost the GL little.
    bool Hidden(TVec C, double R, bool Fine) const {
        int X0, Y0, X1, Y1;
        if (!Bounds(C, R, X0, Y0, X1, Y1)) return false;
        const double Near = C.Z - R;
        const double Margin = 1e-5 * Near + 3e-7 * Near * Near / FV.Near + 1e-6;
        const TOutline Ball(C, R);
        for (int BY = Y0 / FBlock; BY <= Y1 / FBlock; ++BY)
            for (int BX = X0 / FBlock; BX <= X1 / FBlock; ++BX) {
                if (FBlockDepth[static_cast<size_t>(BY) * FBlocksX + BX] + Margin < Near) continue;
                if (!Ball.MayReach(Ray((BX + 0.5) * FBlock, (BY + 0.5) * FBlock), FBlockReach))
                    continue;
                if (!Fine) return false;
                const int TX0 = std::max(BX * PerBlock, X0 / FTile);
                const int TX1 = std::min((BX + 1) * PerBlock - 1, X1 / FTile);
                const int TY0 = std::max(BY * PerBlock, Y0 / FTile);
                const int TY1 = std::min((BY + 1) * PerBlock - 1, Y1 / FTile);
                for (int TY = TY0; TY <= TY1; ++TY)
                    for (int TX = TX0; TX <= TX1; ++TX)
                        if (!(FDepth[static_cast<size_t>(TY) * FTilesX + TX] + Margin < Near) &&
                            Ball.MayReach(Ray((TX + 0.5) * FTile, (TY + 0.5) * FTile), FTileReach))
                            return false;
            }
        return true;
    }

    // Window x and y of an eye point, and its depth (meaningful in front of the eye only).
    void ToWindow(TVec E, double* Out) const {
        const double Inverse = 1 / E.Z;
        Out[0] = E.X * Inverse * FWindowScaleX + FWindowOffsetX;
        Out[1] = E.Y * Inverse * FWindowScaleY + FWindowOffsetY;
        Out[2] = E.Z;
    }

private:
    TView FV{};
    int FTile = 2, FBlock = 4;
    double FWindowScaleX = 0, FWindowScaleY = 0, FWindowOffsetX = 0, FWindowOffsetY = 0;
    int FTilesX = 0, FTilesY = 0;
    double FPixelWorld = 0;
    TReach FTileReach, FBlockReach;
    int FBlocksX = 0, FBlocksY = 0;
    std::vector<double> FDepth;
    std::vector<double> FBlockDepth;  // the farthest tile depth per block
    std::vector<double> FGrid;
};

TVisibility::TVisibility() : FOcclusion(std::make_unique<TOcclusion>()) {}
TVisibility::~TVisibility() = default;

void TVisibility::MarkHidden(const TView& View, std::vector<TBody*>& Bodies, bool Occlude,
                             const std::function<void(size_t, size_t)>& Decided, size_t Every) {
    // Entirely outside one plane of the frustum: the GL would clip all of it away.
    for (TBody* B : Bodies)
        for (const auto& Plane : View.Planes)
            if (Plane[0] * B->Centre[0] + Plane[1] * B->Centre[1] + Plane[2] * B->Centre[2] +
                    Plane[3] <
                -B->Outer * 1.0001 - 1e-4)
                B->Hidden = true;
    std::erase_if(Bodies, [](const TBody* B) { return B->Hidden; });
    // Nearest first, each body is either hidden behind drawn ones before it, or drawn and
    // known to cover its part of the view from then on.
    TOcclusion& Occlusion = *FOcclusion;
    Occlusion.Reset(View);
    auto NearDepth = [&](const TBody* B) {
        return Dot(Sub({B->Centre[0], B->Centre[1], B->Centre[2]}, View.Eye), View.F) - B->Outer;
    };
    std::sort(Bodies.begin(), Bodies.end(),
              [&](const TBody* A, const TBody* B) { return NearDepth(A) < NearDepth(B); });
    size_t Begin = 0;
    for (size_t I = 0; I < Bodies.size(); ++I) {
        TBody* B = Bodies[I];
        const TVec E = Occlusion.ToEye(B->Centre);
        B->Hidden = Occlude && Occlusion.Hidden(E, B->Outer, false);
        if (Occlude && !B->Hidden && B->Half[0] > 0 && B->Half[1] > 0 && B->Half[2] > 0)
            Occlusion.AddBox(B->Centre, B->Half, B->Outer);
        if (Decided && (I + 1 - Begin == Every || I + 1 == Bodies.size())) {
            Decided(Begin, I + 1);
            Begin = I + 1;
        }
    }
}
