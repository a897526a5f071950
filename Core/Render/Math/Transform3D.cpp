/*
 * Keeps a 3-D transform in component form, p' = ((p + pre) × scale) × R(euler) + post, for as long
 * as each call fits that form, and otherwise folds it for good into a row-vector Matrix4.
 * Component calls only set dirty, and UpdateMatrix rebuilds the matrix from the components when
 * dirty. EnterMatrixMode runs UpdateMatrix once before matrix mode starts, so later matrix calls,
 * which leave dirty at 0, build on that matrix. TransformPoint, GetPointMap and TransformVertices
 * pick the same form from the same flags, so a point maps alike through any of them.
 */
#include "Core/Render/Math/Transform3D.h"
#include "Core/Render/VertexFormat.h"
#include <cmath>
#include <cstring>
#include <type_traits>

namespace math {

namespace {

// Translations whose every axis is within this of zero are left out of the component sums. For
// example, a pre of (0.0001, 0, 0) does not move the point.
constexpr float kNegligible = 0.0002f;

bool Negligible(const Point3& p)
{
    return std::fabs(p.x) <= kNegligible && std::fabs(p.y) <= kNegligible && std::fabs(p.z) <= kNegligible;
}

// Exact zero, unlike Negligible: it decides whether post holds anything at all, which Scale and
// Append depend on.
bool IsZero(const Point3& p)
{
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}

} // namespace

void Transform3D::Reset()
{
    dirty = 1;
    // Matrix mode is left only here; dirty makes the next UpdateMatrix rebuild the matrix from the
    // reset components.
    matrixMode = rotated = scaled = 0;
    pre = Point3{};
    post = Point3{};
    scale = Point3{1.0f, 1.0f, 1.0f};
    euler = Point3{};
}

Matrix4 Transform3D::EulerMatrix(float ax, float ay, float az)
{
    // Sines and cosines are taken in double, and each entry is rounded to float once.
    const double cx = std::cos(double(ax)), sx = std::sin(double(ax));
    const double cy = std::cos(double(ay)), sy = std::sin(double(ay));
    const double cz = std::cos(double(az)), sz = std::sin(double(az));
    Matrix4 e;
    e.m[0][0] = float(cz * cy + sz * sx * sy);
    e.m[0][1] = float(sz * cx);
    e.m[0][2] = float(sz * sx * cy - cz * sy);
    e.m[1][0] = float(cz * sx * sy - sz * cy);
    e.m[1][1] = float(cz * cx);
    e.m[1][2] = float(sz * sy + cz * sx * cy);
    e.m[2][0] = float(cx * sy);
    e.m[2][1] = float(-sx);
    e.m[2][2] = float(cx * cy);
    e.m[3][3] = 1.0f;
    return e;
}

void Transform3D::EnterMatrixMode()
{
    // While still in component form, this builds the matrix from the components. Once in matrix
    // mode, dirty is already 0 and the accumulated matrix is kept.
    UpdateMatrix();
    matrixMode = 1;
}

void Transform3D::ScaleColumns(float sx, float sy, float sz)
{
    // Scaling column j of a row-vector matrix scales output axis j, so the scale applies after
    // everything the matrix already holds: a translation of (5,0,0) scaled by 2 on x becomes 10.
    for (auto& row : matrix.m) {
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
}

void Transform3D::Translate(float x, float y, float z)
{
    // In matrix mode the offset is added to the translation row, after all earlier steps. Dirty
    // stays 0, so UpdateMatrix does not overwrite it.
    if (matrixMode) {
        matrix.m[3][0] += x;
        matrix.m[3][1] += y;
        matrix.m[3][2] += z;
        return;
    }
    dirty = 1;
    // Before any scale or rotation, a translation still comes first and goes into pre; after one,
    // it must come last, in post. So post is non-zero only once scaled or rotated is set.
    Point3& target = (!rotated && !scaled) ? pre : post;
    target.x += x;
    target.y += y;
    target.z += z;
}

void Transform3D::Rotate(float ax, float ay, float az)
{
    // Only the first rotation on an unscaled, unrotated transform stays in components, and post is
    // then still zero. A second rotation, or one after a scale, goes to the matrix.
    if (!matrixMode && !scaled && !rotated) {
        euler.x += ax;
        euler.y += ay;
        euler.z += az;
        dirty = 1;
        rotated = 1;
        return;
    }
    EnterMatrixMode();
    Matrix4::Multiply(matrix, EulerMatrix(ax, ay, az), &matrix);
}

void Transform3D::Scale(float sx, float sy, float sz)
{
    // A scale stays in components only when there is no rotation, no post and no negative factor.
    // For example, a scale of (2,2,2) after a pre of (1,0,0) gives p' = (p + pre) × 2.
    if (!matrixMode && !rotated && IsZero(post) && sx >= 0.0f && sy >= 0.0f && sz >= 0.0f) {
        scale.x *= sx;
        scale.y *= sy;
        scale.z *= sz;
        dirty = 1;
        scaled = 1;
        return;
    }
    EnterMatrixMode();
    ScaleColumns(sx, sy, sz);
}

void Transform3D::Multiply(const Matrix4& m)
{
    EnterMatrixMode();
    Matrix4::Multiply(matrix, m, &matrix);
}

void Transform3D::Append(const Transform3D& child)
{
    // The child is const and UpdateMatrix is not, so a copy's matrix is brought up to date
    // instead.
    if (child.matrixMode) {
        Transform3D current = child;
        current.UpdateMatrix();
        Multiply(current.matrix);
        return;
    }
    // A component child is replayed step by step in its own order (pre, scale, rotation, post), so
    // each step keeps this transform in component form where it can.
    if (!IsZero(child.pre))
        Translate(child.pre.x, child.pre.y, child.pre.z);
    if (child.scaled)
        Scale(child.scale.x, child.scale.y, child.scale.z);
    if (child.rotated)
        Rotate(child.euler.x, child.euler.y, child.euler.z);
    if (!IsZero(child.post))
        Translate(child.post.x, child.post.y, child.post.z);
}

void Transform3D::UpdateMatrix()
{
    // In matrix mode dirty is always 0, so the accumulated matrix is never rebuilt away.
    if (!dirty)
        return;
    dirty = 0;
    matrix = Matrix4::Identity();
    matrix.m[3][0] = pre.x;
    matrix.m[3][1] = pre.y;
    matrix.m[3][2] = pre.z;
    // Scaled and rotated never both hold outside matrix mode, since each component path requires
    // the other flag clear, so one of the two is applied.
    if (scaled)
        ScaleColumns(scale.x, scale.y, scale.z);
    else if (rotated)
        Matrix4::Multiply(matrix, EulerMatrix(euler.x, euler.y, euler.z), &matrix);
    if (!IsZero(post)) {
        matrix.m[3][0] += post.x;
        matrix.m[3][1] += post.y;
        matrix.m[3][2] += post.z;
    }
}

void Transform3D::TransformPoint(Point3* p)
{
    // Rotation has no component sum here, so a rotated transform maps through the matrix just as
    // matrix mode does.
    if (matrixMode || rotated) {
        UpdateMatrix();
        const Point3 q = *p;
        const auto& m = matrix.m;
        p->x = q.x * m[0][0] + q.y * m[1][0] + q.z * m[2][0] + m[3][0];
        p->y = q.x * m[0][1] + q.y * m[1][1] + q.z * m[2][1] + m[3][1];
        p->z = q.x * m[0][2] + q.y * m[1][2] + q.z * m[2][2] + m[3][2];
        return;
    }
    if (!Negligible(pre)) {
        p->x += pre.x;
        p->y += pre.y;
        p->z += pre.z;
    }
    if (scaled) {
        p->x *= scale.x;
        p->y *= scale.y;
        p->z *= scale.z;
    }
    if (!Negligible(post)) {
        p->x += post.x;
        p->y += post.y;
        p->z += post.z;
    }
}

Transform3D::PointMap Transform3D::GetPointMap()
{
    PointMap map;
    map.byMatrix = matrixMode || rotated;
    if (map.byMatrix)
        UpdateMatrix();
    // m points into this object's matrix, so the map holds only while the transform lives and does
    // not change. The choices copy TransformPoint's, which gives the same sums.
    map.m = matrix.m;
    map.addPre = !map.byMatrix && !Negligible(pre);
    map.addPost = !map.byMatrix && !Negligible(post);
    map.byScale = !map.byMatrix && scaled;
    map.pre = pre;
    map.scale = scale;
    map.post = post;
    return map;
}

GEResultEnum Transform3D::TransformVertices(void* vertices, const render::VertexFormat& format, u32 count)
{
    const u32 components = format.position.components;
    // With fewer than two position components, the vertices are left untouched.
    if (components < 2)
        return GE_FAIL;
    u8* first = static_cast<u8*>(vertices) + format.position.offset;
    // The form is chosen once for all the vertices (as TransformPoint chooses it for one):
    // a frame's particles are tens of thousands of them.
    const PointMap map = GetPointMap();
    // A 2-component position is taken at z = 0 and keeps no z.
    auto each = [&](auto withZ) {
        // The position is moved through a float array with memcpy, so it is read at any offset and
        // stride. With two components only 8 bytes move: z reads as 0 and is not written back, and
        // any components past the third are left alone.
        constexpr size_t bytes = (decltype(withZ)::value ? 3 : 2) * sizeof(float);
        u8* v = first;
        for (u32 i = 0; i < count; ++i, v += format.stride) {
            float xyz[3] = {0.0f, 0.0f, 0.0f};
            std::memcpy(xyz, v, bytes);
            Point3 p{xyz[0], xyz[1], xyz[2]};
            map.Map(p);
            xyz[0] = p.x;
            xyz[1] = p.y;
            xyz[2] = p.z;
            std::memcpy(v, xyz, bytes);
        }
    };
    if (components >= 3)
        each(std::true_type{});
    else
        each(std::false_type{});
    return GE_OK;
}

} // namespace math
