// The path queue as one table: each case runs a list of operations on a fresh queue made
// with Init(7, 7), checking every result, the point handed out and the count after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/humanslot.h"

namespace {

enum Kind { PUSH, POP, GET, INIT };

struct Op {
    Kind kind;
    int arg;  // GET: the index
    int x, y;  // PUSH, INIT: the point; POP, GET: the point expected when ok
    bool ok;
    int count;  // after the operation
};

struct Case {
    const char* name;
    std::vector<Op> ops;
};

// Five pushes of (10, 1) .. (50, 5).
std::vector<Op> FillFive() {
    std::vector<Op> ops;
    for (int i = 1; i <= 5; ++i) ops.push_back({PUSH, 0, 10 * i, i, true, i});
    return ops;
}

std::vector<Op> Join(std::vector<Op> a, const std::vector<Op>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HumanSlotList, Table) {
    const std::vector<Case> cases = {
        {"empty queue refuses pop and get", {{POP, 0, 0, 0, false, 0}, {GET, 1, 0, 0, false, 0}}},
        {"pops give the oldest first",
         {{PUSH, 0, 1, 2, true, 1}, {PUSH, 0, 3, 4, true, 2}, {POP, 0, 1, 2, true, 1}, {POP, 0, 3, 4, true, 0},
          {POP, 0, 0, 0, false, 0}}},
        {"a full ring holds five and refuses the sixth",
         Join(FillFive(), {{PUSH, 0, 60, 6, false, 5}, {POP, 0, 10, 1, true, 4}, {PUSH, 0, 60, 6, true, 5},
                           {PUSH, 0, 70, 7, false, 5}})},
        // Head 0, tail 3: index 0 is the head slot, still the empty point.
        {"get counts from the head slot",
         {{PUSH, 0, 1, 1, true, 1}, {PUSH, 0, 2, 2, true, 2}, {PUSH, 0, 3, 3, true, 3}, {GET, 0, 0, 0, false, 3},
          {GET, 1, 1, 1, true, 3}, {GET, 3, 3, 3, true, 3}, {GET, 4, 0, 0, false, 3}, {GET, -1, 0, 0, false, 3},
          {GET, 6, 0, 0, false, 3}}},
        // Two pops move the head to slot 2; the popped point stays readable there.
        {"a popped slot keeps its point",
         Join(FillFive(), {{POP, 0, 10, 1, true, 4}, {POP, 0, 20, 2, true, 3}, {GET, 0, 20, 2, true, 3},
                           {GET, 3, 50, 5, true, 3}, {GET, 4, 0, 0, false, 3}})},
        // Head 2, tail 1 after the wrap: indices wrap round the ring.
        {"indices wrap once the tail has wrapped",
         Join(FillFive(), {{POP, 0, 10, 1, true, 4}, {POP, 0, 20, 2, true, 3}, {PUSH, 0, 60, 6, true, 4},
                           {PUSH, 0, 70, 7, true, 5}, {GET, 4, 60, 6, true, 5}, {GET, 5, 70, 7, true, 5},
                           {GET, 3, 50, 5, true, 5}})},
        {"a point equal to the empty point is not handed out",
         {{PUSH, 0, 7, 7, true, 1}, {GET, 1, 0, 0, false, 1}, {POP, 0, 7, 7, true, 0}}},
        {"init empties the queue and sets the empty point",
         Join(FillFive(), {{INIT, 0, 30, 3, true, 0}, {GET, 1, 0, 0, false, 0}, {PUSH, 0, 9, 9, true, 1},
                           {GET, 1, 9, 9, true, 1}, {GET, 2, 0, 0, false, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHumanSlotList q;
        q.Init(7, 7);
        for (size_t i = 0; i < c.ops.size(); ++i) {
            SCOPED_TRACE("op " + std::to_string(i));
            const Op& op = c.ops[i];
            POINT out{-99, -99};
            bool ok = false;
            switch (op.kind) {
                case PUSH: ok = q.Push(POINT{op.x, op.y}); break;
                case POP: ok = q.Pop(&out); break;
                case GET: ok = q.GetAt(op.arg, &out); break;
                case INIT:
                    q.Init(op.x, op.y);
                    ok = true;
                    break;
            }
            EXPECT_EQ(ok, op.ok);
            if ((op.kind == POP || op.kind == GET) && op.ok) {
                EXPECT_EQ(out.x, op.x);
                EXPECT_EQ(out.y, op.y);
            }
            EXPECT_EQ(q.GetCount(), op.count);
        }
    }
    EXPECT_EQ(CHumanSlotList::GetCapacity(), 6);
}

}  // namespace
