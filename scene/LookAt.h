#pragma once

#include <cmath>

struct TVec {
    double X, Y, Z;
};
inline TVec Sub(TVec A, TVec B) {
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
inline TVec Cross(TVec A, TVec B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
inline double Dot(TVec A, TVec B) {
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
inline double Length(TVec A) {
    return std::sqrt(Dot(A, A));
}
inline TVec Scaled(TVec A, double S) {
    return {A.X * S, A.Y * S, A.Z * S};
}

// The standard look-at: the eye looks at the target, Up made perpendicular to the line of
// sight. Side, up and the line of sight are the rows of the view's rotation.
struct TLookAt {
    TVec Eye, S, U, F;
};
TLookAt ComputeLookAt(TVec Eye, TVec Target, TVec Up);
