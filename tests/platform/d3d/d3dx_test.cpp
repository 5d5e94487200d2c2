/*
 * Checks the matrix and vector helpers against values worked out by hand, plus the text that
 * result codes turn into. Points are row vectors multiplied from the left, so translations sit in
 * the last row and the left factor of a product acts first. Matrix results mostly go through
 * MatrixNear, which allows a small rounding error, while sums that come out exact are compared
 * with ==. The cases also cover outputs written over an operand, input without a proper answer
 * such as a singular matrix or a zero vector, and a text buffer that is too small.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3dx.h"

namespace {

constexpr float kPi = 3.14159265358979f;

::testing::AssertionResult MatrixNear(const D3DXMATRIX& got, const float (&want)[16]) {
    // The expected array is laid out row by row: index 13 is row 3, column 1, reported as element
    // _42 because the names count from 1.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(got.m[i / 4][i % 4] - want[i]) > 1e-5f)
            return ::testing::AssertionFailure() << "element _" << i / 4 + 1 << i % 4 + 1 << " is " << got.m[i / 4][i % 4]
                                                 << ", wanted " << want[i];
    return ::testing::AssertionSuccess();
}

TEST(D3DX, MatricesHoldTheirDocumentedElements) {
    D3DXMATRIX m;
    // The sine and cosine of 45 degrees are equal, so the rotation cases differ only in where this
    // value stands and which sign it has.
    const float r = std::sqrt(0.5f);
    struct Case {
        const char* name;
        // The lambdas capture nothing, which lets them convert to a plain function pointer. They
        // can still use kPi because it is a compile-time constant.
        D3DXMATRIX* (*make)(D3DXMATRIX*);
        float want[16];
    } cases[] = {
        {"identity", [](D3DXMATRIX* o) { return D3DXMatrixIdentity(o); }, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"translation", [](D3DXMATRIX* o) { return D3DXMatrixTranslation(o, 2, 3, 4); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}},
        {"scaling", [](D3DXMATRIX* o) { return D3DXMatrixScaling(o, 2, 3, 4); }, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        {"rotation x", [](D3DXMATRIX* o) { return D3DXMatrixRotationX(o, kPi / 4); },
         {1, 0, 0, 0, 0, r, r, 0, 0, -r, r, 0, 0, 0, 0, 1}},
        {"rotation y", [](D3DXMATRIX* o) { return D3DXMatrixRotationY(o, kPi / 4); },
         {r, 0, -r, 0, 0, 1, 0, 0, r, 0, r, 0, 0, 0, 0, 1}},
        {"rotation z", [](D3DXMATRIX* o) { return D3DXMatrixRotationZ(o, kPi / 4); },
         {r, r, 0, 0, -r, r, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // 90 degrees, aspect 2, near 1, far 11: y scale 1, x scale 0.5, depth 11/10.
        {"perspective", [](D3DXMATRIX* o) { return D3DXMatrixPerspectiveFovLH(o, kPi / 2, 2.f, 1.f, 11.f); },
         {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0}},
        // From (0, 0, -5) towards the origin, up +y: a plain move along z.
        {"look at", [](D3DXMATRIX* o) {
             // The eye at z = -5 becomes the new origin, so the old origin lies 5 ahead of it;
             // that is the 5 in the last row.
             const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
             return D3DXMatrixLookAtLH(o, &eye, &at, &up);
         },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}},
        // Light straight above (w 0) flattening onto z = 0 ... plane (0, 0, 1, 0), light (0, 0, 1, 0):
        // d = 1; M = I - P^T L keeps x, y and zeroes z.
        {"shadow", [](D3DXMATRIX* o) {
             const D3DXVECTOR4 light(0, 0, 1, 0);
             // Used at its length of 2, the plane would give d = 2 and put 2 on the diagonal where
             // 1 is expected.
             const D3DXPLANE plane(0, 0, 2, 0);  // normalised before use
             return D3DXMatrixShadow(o, &light, &plane);
         },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The functions return the pointer they were given, so a call can serve as an argument of
        // another.
        EXPECT_EQ(c.make(&m), &m);
        EXPECT_TRUE(MatrixNear(m, c.want));
    }
}

TEST(D3DX, ProductsApplyTheLeftMatrixFirst) {
    D3DXMATRIX t, r, tr, rt;
    D3DXMatrixTranslation(&t, 10, 0, 0);
    D3DXMatrixRotationZ(&r, kPi / 2);
    D3DXMatrixMultiply(&tr, &t, &r);  // move, then turn
    D3DXMatrixMultiply(&rt, &r, &t);  // turn, then move
    const D3DXVECTOR3 p(1, 0, 0);
    D3DXVECTOR3 a, b;
    D3DXVec3TransformCoord(&a, &p, &tr);
    D3DXVec3TransformCoord(&b, &p, &rt);
    // Moving first takes x from 1 to 11, and the quarter turn carries that onto y, giving (0, 11).
    // Turning first gives (0, 1), and the move then makes it (10, 1).
    EXPECT_NEAR(a.x, 0.f, 1e-5f);
    EXPECT_NEAR(a.y, 11.f, 1e-5f);
    EXPECT_NEAR(b.x, 10.f, 1e-5f);
    EXPECT_NEAR(b.y, 1.f, 1e-5f);
    // The product may be written over an operand.
    D3DXMatrixMultiply(&t, &t, &r);
    // Exact comparison works because both products come from the same inputs by the same steps. A
    // product written straight into its operand would read elements it had already replaced. From
    // here on t holds the product, not the translation.
    EXPECT_TRUE(t == tr);
    EXPECT_TRUE(t * D3DXMATRIX(r) == D3DXMATRIX(tr) * r);
}

TEST(D3DX, InverseUndoesAndASingularMatrixHasNone) {
    D3DXMATRIX a, r, inv, prod, id;
    D3DXMatrixRotationY(&r, 0.7f);
    D3DXMatrixTranslation(&a, 3, -2, 5);
    // The turn comes first and the move second, with the output written over the right operand.
    D3DXMatrixMultiply(&a, &r, &a);
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &a), &inv);
    // A rotation and a translation both keep volume, so the determinant of their product is 1.
    EXPECT_NEAR(det, 1.f, 1e-5f);
    D3DXMatrixMultiply(&prod, &a, &inv);
    D3DXMatrixIdentity(&id);
    float want[16];
    std::memcpy(want, id.m, sizeof want);
    EXPECT_TRUE(MatrixNear(prod, want));
    D3DXMATRIX zero;
    // The null result is the sign of failure; the determinant is still written, and it is 0.
    EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &zero), nullptr);
    EXPECT_EQ(det, 0.f);
}

TEST(D3DX, VectorOperations) {
    // The lengths 3, 4 and 5 keep the results exact: the dot product is 25, the length 5 and the
    // normalised x 0.6.
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), v(3, 4, 0);
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &x, &y);
    EXPECT_TRUE(out == D3DXVECTOR3(0, 0, 1)) << "x cross y is +z";
    EXPECT_EQ(D3DXVec3Dot(&v, &v), 25.f);
    EXPECT_EQ(D3DXVec3Length(&v), 5.f);
    D3DXVec3Normalize(&out, &v);
    EXPECT_NEAR(out.x, 0.6f, 1e-6f);
    const D3DXVECTOR3 zero(0, 0, 0);
    D3DXVec3Normalize(&out, &zero);
    // Dividing by the length would give 0/0 here, so the function has to treat this case by
    // itself.
    EXPECT_TRUE(out == zero) << "a zero vector stays zero";
    D3DXVec3Lerp(&out, &x, &v, 0.5f);
    EXPECT_TRUE(out == D3DXVECTOR3(2, 2, 0));

    D3DXMATRIX t, persp;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXVECTOR4 four;
    // The vector is taken as a point with w = 1, so it picks up the translation: (1 + 1, 2, 3, 1).
    D3DXVec3Transform(&four, &x, &t);
    EXPECT_TRUE(four == D3DXVECTOR4(2, 2, 3, 1));
    D3DXVec3TransformNormal(&out, &x, &t);
    EXPECT_TRUE(out == x) << "directions ignore the translation";
    // TransformCoord divides by w; Transform does not.
    D3DXMatrixPerspectiveFovLH(&persp, kPi / 2, 1.f, 1.f, 11.f);
    // At 90 degrees and aspect 1 the x scale is 1 and w takes the value of z, so x comes out as 2
    // / 4.
    const D3DXVECTOR3 far(2, 0, 4);
    D3DXVec3Transform(&four, &far, &persp);
    EXPECT_NEAR(four.w, 4.f, 1e-5f);
    D3DXVec3TransformCoord(&out, &far, &persp);
    EXPECT_NEAR(out.x, 0.5f, 1e-5f);
}

TEST(D3DX, ShadowOfAPointLightLandsOnThePlane) {
    D3DXMATRIX s;
    const D3DXVECTOR4 light(0, 0, 10, 1);
    const D3DXPLANE ground(0, 0, 1, 0);
    D3DXMatrixShadow(&s, &light, &ground);
    // A point halfway up below the light at x = 1 throws its shadow at x = 2.
    const D3DXVECTOR3 p(1, 0, 5);
    D3DXVECTOR3 out;
    // The raw product is (10, 0, 0, 5), so the shadow's x of 2 appears only after the division by
    // w that this call makes.
    D3DXVec3TransformCoord(&out, &p, &s);
    EXPECT_NEAR(out.x, 2.f, 1e-5f);
    EXPECT_NEAR(out.z, 0.f, 1e-5f);
}

TEST(D3DX, ErrorStringsNameTheResultWithinTheBuffer) {
    char buf[64];
    ASSERT_EQ(D3DXGetErrorString(D3DERR_INVALIDVERTEXTYPE, sizeof buf, buf), D3D_OK);
    EXPECT_STREQ(buf, "D3DERR_INVALIDVERTEXTYPE");
    ASSERT_EQ(D3DXGetErrorString(DDERR_SURFACELOST, sizeof buf, buf), D3D_OK);
    EXPECT_STREQ(buf, "DDERR_SURFACELOST");
    D3DXGetErrorString(HRESULT(0x80001234), sizeof buf, buf);
    EXPECT_STREQ(buf, "Unknown error 0x80001234");
    char tiny[6];
    // The fill makes sure that the terminator found below was written by the call and was not
    // there before.
    std::memset(tiny, 'x', sizeof tiny);
    D3DXGetErrorString(D3DERR_INVALIDVERTEXTYPE, sizeof tiny, tiny);
    // Six bytes hold five characters and the terminator, so the name is cut short.
    EXPECT_STREQ(tiny, "D3DER");
}

}  // namespace
