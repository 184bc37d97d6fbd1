/*
 * Fits an affine map from raw readings to screen points and applies it. The fit sums the normal
 * equations over the pairs and solves them twice with the same matrix, once for screen x and once
 * for screen y. It works on readings relative to their mean and afterwards folds that shift back
 * into the constant terms, so the finished map takes plain readings.
 */
#include "calibration_fit.h"

#include <cmath>

namespace platform::touch {
namespace {

// Solves the 3 × 3 system m · v = r by Cramer's rule; false when it has no single answer.
bool solve(const double m[3][3], const double r[3], double v[3]) {
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    // A determinant this close to zero means that the readings do not span a plane; dividing by it
    // would give meaningless coefficients.
    if (std::fabs(d) < 1e-9)
        return false;
    for (int column = 0; column < 3; ++column) {
        double replaced[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                replaced[i][j] = j == column ? r[i] : m[i][j];
        v[column] = det(replaced) / d;
    }
    return true;
}

} // namespace

std::optional<CalibrationMap> fit_calibration(const CalibrationPair* pairs, int count) {
    if (!pairs || count < 3)
        return std::nullopt;
    // Readings are taken about their mean so the sums stay well conditioned.
    double mx = 0, my = 0;
    for (int i = 0; i < count; ++i) {
        mx += pairs[i].raw_x;
        my += pairs[i].raw_y;
    }
    mx /= count;
    my /= count;
    double m[3][3] = {}, rx[3] = {}, ry[3] = {};
    for (int i = 0; i < count; ++i) {
        const double u[3] = {pairs[i].raw_x - mx, pairs[i].raw_y - my, 1};
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                m[a][b] += u[a] * u[b];
            rx[a] += u[a] * pairs[i].screen_x;
            ry[a] += u[a] * pairs[i].screen_y;
        }
    }
    double vx[3], vy[3];
    if (!solve(m, rx, vx) || !solve(m, ry, vy))
        return std::nullopt;
    CalibrationMap map;
    map.ax = vx[0];
    map.bx = vx[1];
    // The fit gave x = vx0·(raw x − mx) + vx1·(raw y − my) + vx2; multiplying out leaves this
    // constant.
    map.cx = vx[2] - vx[0] * mx - vx[1] * my;
    map.ay = vy[0];
    map.by = vy[1];
    map.cy = vy[2] - vy[0] * mx - vy[1] * my;
    return map;
}

void to_quarter_pixels(const CalibrationMap& map, int raw_x, int raw_y, int& x, int& y) {
    // Rounds down on both sides of zero: 10.3 pixels give 41 quarters and −0.1 gives −1, where a
    // plain cast would give 0.
    x = int(std::floor(4 * (map.ax * raw_x + map.bx * raw_y + map.cx)));
    y = int(std::floor(4 * (map.ay * raw_x + map.by * raw_y + map.cy)));
}

} // namespace platform::touch
