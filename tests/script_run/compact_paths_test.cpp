#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/expr/expr_code.h"
#include "script/model/action_group.h"
#include "script/model/flat_function.h"
#include "tests/script_run/statement_runner.h"

// Statements whose arguments run in the compact form against the same
// scripts run the general way: the same values, the same reports, in loops,
// across recursion, where numbers wrap, where values convert into other
// types and where an operation fails on one turn and not on another.

namespace {

using scriptrun::SinkCapture;
using scriptrun::StatementRunner;

struct Row {
    const char* name;
    const char* script;
    bool reports; // the run reports something (else it must not)
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const Row kRows[] = {
    {"NumbersWrapInALoop",
     "Do(i = 2147483600) Do(n = 0) While { Break(n >= 100) Do(i = i + 1) Do(r -= 3) Do(n++) } "
     "Do(r = r * 65537) Do(z = 0 - 2147483647) Do(z--) Do(z--)",
     false},
    // Operators whose right operand is a variable or a literal read it in
    // their own step: a null, a zero divisor, -1 as divisor and wrapping.
    {"OperatorsReadingALeafOnTheRight",
     "Variable { Name(u) Type(LongInt) } Variable { Name(m) Type(LongInt) } Do(m = 0 - 1) Do(n = 0) "
     "While { Break(n >= 4) Do(r = r + n * 7 - n % 3) Do(i = 2147483600 + n * 40) Do(i = i - 0 - u) "
     "If { Condition(n <= 2 && n >= 1 && n < 3 && n > 0 && n == 1 + 0 && n != m) Then { Do(z = z + 10) } "
     "Else { Do(z = z + n % m + (0 - 2147483647 - 1) % m) } } Do(t = r + u) Do(n++) } Do(r = r % z % d)",
     true},
    // A lone left operand over an operator: each operator, a remainder by
    // 0 and by -1 on some turns, a null left operand, a left literal, and
    // numbers that wrap.
    {"LeftLeafOverAnOperator",
     "Variable { Name(u) Type(LongInt) } Do(n = 0) "
     "While { Break(n >= 5) Do(r = r + (n * 3) % 7) Do(i = 2147483600 - (n - 2) * 40) Do(z = 100 % (n - 2)) "
     "Do(z = z + 7 % (n - 3) - 9 % (1 - n)) Do(h = 3 * (n + 1)) Do(i = u + (n + 1)) "
     "Do(r = r * (n - 1) + 65537 * (r + 2147483000)) Do(n++) }",
     true},
    // A leaf and fused operators with leaves on either side run over one
    // number, alone, in a condition or stored and compound-stored: a
    // remainder by 0 and by -1 with the leaf on the left, a null leaf
    // first and last, numbers that wrap, targets of other types.
    {"ChainsWithLeftLeavesAndStores",
     "Variable { Name(u) Type(LongInt) } Do(n = 0) "
     "While { Break(n >= 5) Do(r += (n * 3) % 7 - 1) Do(i = 100 - (n - 2) * 40 + 2147483600) "
     "Do(z = 9 % (n - 2) + 1) Do(h = 5 - (n + 1) * 1000) Do(d = 3 - (n + 1) * 2) Do(t = 7 - n * 2) "
     "If { Condition(12 % (n - 1) == 0) Then { Do(i -= 1) } } Do(z *= 1 - (n - 3)) "
     "Do(i = i + (u + 1) * 2) Do(r = r - 2 * (n + 1)) Do(n++) } Do(z = 1 - (u - 3)) Do(h = 2 - h * 2)",
     true},
    // The shortest codes (two leaves and an operator, an increment alone)
    // run without the step loop: a null on either side, a remainder by 0.
    {"ShortestCodes",
     "Variable { Name(u) Type(LongInt) } "
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k - u) } "
     "}\n"
     "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k * 3) } "
     "}\n"
     "Do(n = 0) While { Break(n >= 3) Do(r = r + g{ k(n % 2) }) Do(i = g{ k(n % z) }) Do(z++) Do(n++) } "
     "Do(d = f{ k(4) }) If { Condition(u < 1) Then { Do(r += 1000) } } If { Condition(1 > u) Then { Do(i += "
     "7) } } "
     "If { Condition(n != 3) Then { Do(r += 10000) } } Do(n--) Do(h = n) Do(n--)",
     true},
    // A leaf assigned or compound-assigned alone runs without the step
    // loop: a null leaf or target, a remainder by 0 that must leave the
    // target as it was, wrapping, targets of other types.
    {"LeavesStoredAlone",
     "Variable { Name(u) Type(LongInt) } Variable { Name(w) Type(LongInt) } "
     "Do(n = 0) While { Break(n >= 3) Do(r -= 1) Do(i = n) Do(i *= 3) Do(r += i) Do(z %= n) Do(n++) } "
     "Do(w += 5) Do(r += u) Do(u = r) Do(h = n) Do(h += 2) Do(d = i) Do(d += 1) Do(t = n) "
     "Do(i = 2147483647) Do(i += 1) Do(z = 7) Do(z %= 0) Do(r = z)",
     true},
    // A leaf followed by fused operators only (`n % 2 == 0`) runs without
    // the step loop: in conditions, arguments and returns, with a null and
    // a zero divisor in the middle of the chain, and wrapping.
    {"LeafChains",
     "Variable { Name(u) Type(LongInt) } "
     "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(k * 3 - 1 + u) } }\n"
     "Function { Name(q) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(k * 3 % 7 - 2) } }\n"
     "Do(n = 0) While { Break(n * 2 + 1 >= 9) If { Condition(n % 2 == 0) Then { Do(r = r + q{ k(n) }) } "
     "Else { Do(r = r - g{ k(n % z + 1) }) } } Do(z = z + n) Do(n++) } "
     "Do(i = 2147483600) Do(i = g{ k(i + 100 - 1) }) If { Condition(n - u - 1 > 2) Then { Do(h = 1) } }",
     true},
    // Literals read by the shortest codes, on the right of a pair, in a
    // chain of two, added, stored and compound-stored, and on the left:
    // negative ones, a remainder by 0 and by -1, sums that wrap, targets
    // of other types.
    {"LiteralsInTheShortestCodes",
     "Do(n = 0) While { Break(n >= 4) Do(r = n + 2147483646) Do(i = n % -1) Do(z = n * -3) "
     "If { Condition(n % 2 == 1) Then { Do(h += 3) } } "
     "If { Condition(n * -2 < -3) Then { Do(r -= -2147483647) } } "
     "If { Condition(n % 0 == 0) Then { Do(d = 1) } } "
     "If { Condition(n % -1 != 0 || 5 > n) Then { Do(t = 5) } } "
     "Do(z = 100 % n) Do(i += 2147483647) Do(h = -7) Do(d = n - 1) Do(z = z + n % 0) Do(n++) } "
     "Do(r = n % -1 - 2147483647)",
     true},
    {"ARemainderByZeroReportsAtEveryTurn",
     "Do(n = 0) While { Break(n >= 3) Do(r = 5 % z) Do(r += 1) Do(n++) }", true},
    {"TheDivisorIsZeroOnOneTurnOnly", "Do(n = 0) While { Break(n >= 4) Do(r = r + 12 % (n - 2)) Do(n++) }",
     true},
    {"ValuesConvertIntoOtherTypes",
     "Do(n = 0) While { Break(n >= 3) Do(d = n * 3) Do(h = n * 20000) Do(t = n + 1) Do(n++) }", true},
    {"LocalsStartNullAtEveryTurn",
     "Do(n = 0) While { Variable { Name(k) Type(LongInt) } Break(n >= 3) Do(k = k + 5) Do(r = r + k) Do(k++) "
     "Do(k = n + 1) Do(k++) Do(r = r + k) Do(n++) }",
     false},
    {"ShortCircuitSkipsTheFailingSide",
     "Do(n = 0) While { Break(n >= 3) If { Condition(z != 0 && 10 % z == 1) Then { Do(r = 99) } "
     "Else { Do(r = r + 1) } } If { Condition(n == 1 || 10 % z == 1) Then { Do(r = r * 2) } } Do(n++) }",
     true},
    {"ContinueAndNestedLoops",
     "Do(n = 0) While { Break(n >= 6) Do(n++) Continue(n % 2 == 0) Do(i = 0) "
     "While { Break(i >= n) Do(r += i * n) Do(i++) } }",
     false},
    {"RecursionRunsCompactBodiesAtEveryDepth",
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k < 1) Then { Return(0) } } Return(k % 7 + f{ k(k - 1) }) } }\n"
     "Do(r = f{ k(200) }) Do(n = 0) While { Break(n >= 3) Do(r = r + f{ k(n) }) Do(n++) }",
     false},
    // Arithmetic over calls and literals: each call is made once, in the
    // general order (right operand first), also where the rest then goes
    // the general way (a remainder by zero, a call without result, a call
    // that reports). z counts the calls, r records their order.
    {"CallsInArithmeticAreMadeOnceInOrder",
     "Function { Name(c) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) Do(r = r * 10 + k) Return(k * 3) } }\n"
     "Function { Name(g) Result { Type(LongInt) } Body { Return(c{ k(1) } - c{ k(2) } * 5 + 7) } }\n"
     "Function { Name(fib) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) If { Condition(k < 2) Then { Return(k) } } "
     "Return(fib{ k(k - 1) } + fib{ k(k - 2) }) } }\n"
     "Do(n = g{}) Do(i = fib{ k(12) })",
     false},
    {"CallsWhoseRestGoesTheGeneralWay",
     "Function { Name(c) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) Do(r = r * 10 + k) Return(k) } }\n"
     "Function { Name(m) Result { Type(LongInt) } Body { Do(z++) Do(r = r * 10 + 9) } }\n"
     "Function { Name(g1) Result { Type(LongInt) } Body { Return(c{ k(4) } % 0) } }\n"
     "Function { Name(g2) Result { Type(LongInt) } Body { Return(m{} + c{ k(2) }) } }\n"
     "Function { Name(g3) Result { Type(LongInt) } Body { Return(c{ k(3) } * m{} - c{ k(1) }) } }\n"
     "Do(n = g1{}) Do(i = g2{}) Do(h = g3{})",
     true},
    {"CallsAssignedToAPlainVariable",
     "Function { Name(c) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) Do(r = r * 10 + k) Return(k) } }\n"
     "Function { Name(m) Result { Type(LongInt) } Body { Do(z++) } }\n"
     "Do(i = 0) While { Break(i >= 3) Do(n = c{ k(i) } % 5 + c{ k(7) }) Do(i++) }\n"
     "Do(t = c{ k(2) } * 3) Do(h = c{ k(40000) } * 2) Do(d = c{ k(1) } + 1) "
     "Do(n = m{} + 1) Do(n = c{ k(5) })",
     true},
    {"MethodCallsInArithmetic",
     "Class { Name(K) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 0) } } "
     "Method { Name(add) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) Do(k = k + x) Return(k) } } }\n"
     "Variable { Name(o) New(K{ }) }\n"
     "Do(i = 0) While { Break(i >= 4) Do(r = o.add{ x(i) } % 1000003 + o.add{ x(1) } * 2) Do(i++) }\n"
     "Do(n = o.add{ x(3) } % 0)",
     true},
    {"ACallThatReportsInsideArithmetic",
     "Function { Name(e) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) Do(i = k % 0) Return(k) } }\n"
     "Function { Name(g) Result { Type(LongInt) } Body { Return(e{ k(5) } + e{ k(6) } * 2) } }\n"
     "Do(n = g{}) Do(r = g{})",
     true},
    {"AnUnresolvedNameInALoop", "Do(n = 0) While { Break(n >= 2) Do(r = r + nosuch) Do(n++) }", true},
    {"AReturnConvertsIntoTheResultType",
     "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(Double) } Body { Return(k * 2) } "
     "}\n"
     "Function { Name(w) Argument { Name(k) Type(LongInt) } Result { Type(ShortInt) } Body { Return(k * 2) } "
     "}\n"
     "Do(d = g{ k(21) }) Do(h = w{ k(40000) }) Do(r = w{ k(7) })",
     false},
    {"ArgumentsConvertIntoTheirTypes",
     "Function { Name(f2) Argument { Name(a) Type(ShortInt) } Argument { Name(b) Type(Double) } "
     "Argument { Name(c) Type(VarString) } Result { Type(LongInt) } Body { Do(d = b) Do(t = c) Return(a + 1) "
     "} }\n"
     "Do(n = 0) While { Break(n >= 2) Do(r = r + f2{ a(n + 70000 * n) b(n + 1) c(n * 5) }) Do(n++) }",
     false},
    // An expression is no variable to pass by reference: reported when bound.
    {"ByReferenceArgumentsChangeTheCallersVariable",
     "Function { Name(bump) Argument { Name(x) Type(LongInt) ByReference(TRUE) } Body { Do(x = x + 1) } }\n"
     "Do(n = 0) While { Break(n >= 3) Do(bump{ x(r) }) Do(bump{ x(r + 10) }) Do(n++) }",
     true},
    // Binding reports on the declaration and the call without arguments, the
    // same on both paths; the run goes on.
    {"NullAndOmittedArguments",
     "Function { Name(id) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } Body { Return(x + 0) } "
     "}\n"
     "Variable { Name(u) Type(LongInt) } Do(r = id{ x(u + 1) }) Do(i = id{ x(u) }) Do(z = id{ }) Do(n = id{ "
     "x(5) })",
     true},
    {"AbortOnAFalseCondition", "Do(n = 0) While { Do(n++) Abort(n < 3) }", false},
    // A group runs Do, the jumps and Return by their compact forms; where a
    // form declines (a number or a null as a condition, a result of another
    // type, a remainder by zero) the statement's general way follows.
    {"JumpsOnNumbersAndNullsAsConditions",
     "Variable { Name(u) Type(LongInt) } Do(n = 0) "
     "While { Do(n++) Continue(n % 3) Break(u) Do(r += n) Break(n - 9 == 0) Do(z = z + 7 % (n - 6)) } "
     "While { Do(i++) Break(i - 4) } Do(n = 5) While { Abort(n - 2) Do(n--) }",
     true},
    // Texts: two plain texts joined into a VarString variable (also into
    // one of them, from a null one, from a literal) and pattern tests of
    // plain texts (a null text reads as empty); a number or a call beside
    // a text goes the general way.
    {"TextsJoinedAndMatched",
     "Variable { Name(a) Type(VarString) } Variable { Name(b) Type(VarString) } "
     "Variable { Name(u) Type(VarString) } Variable { Name(p) Type(VarString) } "
     "Function { Name(w) Result { Type(VarString) } Body { Do(z++) Return(\"w\") } }\n"
     "Do(a = \"ab\") Do(b = \"cd\") Do(p = \"*c?\") Do(n = 0) "
     "While { Break(n >= 4) Do(t = a + b) If { Condition(t LIKE \"ab*\") Then { Do(r += 1) } } "
     "If { Condition(t EXACTLY \"ABCD\" || b LIKE p) Then { Do(i += 10) } } "
     "Do(a = t + a) Do(b = u + b) Do(t = b + \"!\") Do(n++) } "
     "If { Condition(u LIKE \"\" && u EXACTLY \"*\") Then { Do(r += 100) } } "
     "Do(t = a + w{}) Do(t = t + n) Do(u = u + u)",
     false},
    {"ReturnsOfCallsIntoOtherResultTypes",
     "Function { Name(c) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) Do(r = r * 10 + k) Return(k) } }\n"
     "Function { Name(gd) Result { Type(Double) } Body { Return(c{ k(2) } * 3 + 1) } }\n"
     "Function { Name(gs) Result { Type(ShortInt) } Body { Return(c{ k(4) } * 20000 - c{ k(1) }) } }\n"
     "Function { Name(gt) Result { Type(VarString) } Body { Return(c{ k(3) } + 5) } }\n"
     "Function { Name(gl) Result { Type(LongInt) } Body { Return(c{ k(6) } % 4) Do(z = 99) } }\n"
     "Do(d = gd{}) Do(h = gs{}) Do(t = gt{}) Do(i = gl{} + gl{} * 10) Do(n = gs{})",
     false},
    // A Do or Return of calls in arithmetic runs from its group without the
    // statement's general way while every call hands out a number: calls in
    // order, a value that goes nowhere, an assignment, and calls that give
    // way to the general evaluation after others were made: an argument
    // divided by zero on one turn, a remainder by zero over the calls'
    // numbers (also in a Return), a result left null by a body that returns
    // on one turn only.
    {"CallsRunFromTheirGroup",
     "Variable { Name(u) Type(LongInt) } "
     "Function { Name(c) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z++) Do(r = r * 10 + k) Return(k) } }\n"
     "Function { Name(nr) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(r = r + k) If { Condition(k == 1) Then { Return(k) } } } }\n"
     "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(c{ k(k) } * 2 - c{ k(1) }) } }\n"
     "Function { Name(gz) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(c{ k(k) } % c{ k(u + k - 1) }) } }\n"
     "Do(n = 0) While { Break(n >= 3) Do(c{ k(n) } + c{ k(2) }) Do(i = c{ k(3) } * c{ k(n) } + i) "
     "Do(r = gz{ k(n) } + 1) "
     "Do(i = c{ k(4) } - c{ k(7 % (n - 1)) }) Do(i = c{ k(6) } % c{ k(u) }) Do(c{ k(6) } % c{ k(u) }) "
     "Do(i = g{ k(n) } + g{ k(2) } % 5) Do(i = nr{ k(n) } + c{ k(5) }) Do(n++) }",
     true},
    // Members of an object: read and stored in a method (as this.k), through
    // an object variable, for objects of two classes through one argument,
    // in a destructor, and where the object is not there or the member null.
    {"MethodsReadAndStoreTheirObjectsMembers",
     "Class { Name(C) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 0) } } "
     "Method { Name(add) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(k = k + x) Do(k += 1) Do(k *= 3) Return(k % 1000) } } }\n"
     "Variable { Name(c) New(C{ }) }\n"
     "Do(n = 0) While { Break(n >= 5) Do(r = r + c.add{ x(n) }) Do(i = c.k) Do(n++) }",
     false},
    {"MembersOfAnObjectVariable",
     "Class { Name(P) Variable { Name(q) Type(LongInt) } Variable { Name(p) Type(LongInt) } "
     "Variable { Name(u) Type(LongInt) } Variable { Name(w) Type(VarString) } "
     "Constructor { Body { Do(p = 250) } } }\n"
     "Variable { Name(o) New(P{ }) }\n"
     "Do(n = 0) While { Break(n >= 4) Do(o.q = n % 3) Do(i = o.q * o.p) Do(o.p -= 7) Do(o.q++) "
     "Do(z = z + o.q) Do(o.w = n) Do(n++) } Do(r = o.u + 1) Do(o.u = o.p % 0)",
     true},
    {"MembersOfTwoClassesThroughOneArgument",
     "Class { Name(A) Variable { Name(a) Type(LongInt) } Variable { Name(m) Type(LongInt) } "
     "Constructor { Body { Do(a = 1000) Do(m = 1) } } }\n"
     "Class { Name(B) Base(A) Variable { Name(b) Type(LongInt) } "
     "Constructor { Body { Do(b = 7) Do(m = 2) } } }\n"
     "Function { Name(bump) Argument { Name(o) Class(A) } Result { Type(LongInt) } "
     "Body { Do(o.m += 10) Return(o.m + o.a) } }\n"
     "Variable { Name(x) New(A{ }) }\nVariable { Name(y) New(B{ }) }\n"
     "Do(n = 0) While { Break(n >= 6) If { Condition(n % 2 == 0) Then { Do(r = r + bump{ o(x) }) } "
     "Else { Do(r = r + bump{ o(y) }) } } Do(n++) } Do(i = x.m) Do(z = y.m)",
     false},
    // Many objects of a class, whose members are copies of the class's, and
    // an object of a derived class, whose members stand in another order,
    // read and stored through the same member expressions.
    {"MembersOfManyObjectsOfAClass",
     "Class { Name(A) Variable { Name(a) Type(LongInt) } Variable { Name(m) Type(LongInt) } "
     "Constructor { Body { Do(a = 3) Do(m = 1) } } }\n"
     "Class { Name(B) Base(A) Variable { Name(b) Type(LongInt) } "
     "Constructor { Body { Do(b = 7) Do(m = 2) } } }\n"
     "Function { Name(bump) Argument { Name(o) Class(A) } Result { Type(LongInt) } "
     "Body { Do(o.m += o.a) Return(o.m) } }\n"
     "Variable { Name(items) New(A{ }) Dimension(3) }\nVariable { Name(y) New(B{ }) }\n"
     "Do(n = 0) While { Break(n >= 6) Do(i = n % 3) Do(items[i].a = items[i].a + n) "
     "Do(items[i].m = items[i].m * 2 + items[i].a) Do(r = r + bump{ o(items[i]) } + bump{ o(y) }) Do(n++) } "
     "Do(z = y.m + items[0].m + items[2].a)",
     false},
    {"ADestructorReadsItsMembers",
     "Class { Name(D) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 5) } } "
     "Destructor { Body { Do(r = r + k * 2) Do(k = 0) } } }\n"
     "Do(n = 0) While { Break(n >= 3) Variable { Name(p) New(D{ }) } Do(p.k = p.k + n) Do(n++) }",
     false},
    // Double arithmetic assigned or compound-assigned to a Double variable:
    // LongInt and Double leaves, a quotient by 0 on one turn, a null
    // operand and target, numbers past the LongInt range, a LongInt leaf
    // alone, and an operator of LongInt result inside (the general way).
    {"DoubleArithmetic",
     "Variable { Name(e) Type(Double) } Variable { Name(u) Type(Double) } Variable { Name(w) Type(Double) } "
     "Do(n = 0) While { Break(n >= 4) Do(d = d + n * 1.5 - i / 4) Do(e = d / (n - 1) * 3) "
     "Do(d -= 0.25 * n) Do(d *= 3) Do(d /= n) Do(d += u) Do(w += 2) Do(e = z) Do(d = d + e) "
     "Do(i = i + 1000000000) Do(d = d + i + i * 2) Do(d = d / 7 + d * 1e-3) Do(n++) } "
     "Do(r = d / 1000) Do(d = d + w)",
     true},
    // A Double counter past the LongInt range, compared in Break and If
    // against Double and LongInt sides, a null side, and updated by
    // assignments of itself (`e = e + 1`, `d = d - n`).
    {"DoubleCountersAndComparisons",
     "Variable { Name(e) Type(Double) } Variable { Name(u) Type(Double) } Do(e = 2147483645.5) "
     "While { Break(e >= 2147483651.0) Do(d = d + e / 4) "
     "If { Condition(e - 1 > 2147483647) Then { Do(i++) } } "
     "If { Condition(u < n) Then { Do(z = z + 1) } Else { Do(z = z + 10) } } "
     "If { Condition(n != e) Then { Do(r = r + 1) } } Do(e = e + 1) Do(d = d - n) Do(d = d * 0.75) Do(n++) } "
     "Do(r = r + d / 1000000000000)",
     false},
    // A lone left operand over a right one that is not: each operator, a
    // divisor that is 0 on one turn, a null left operand, a left literal,
    // and the operand order kept where the right side divides.
    {"DoubleLeftLeafOverAnOperator",
     "Variable { Name(e) Type(Double) } Variable { Name(u) Type(Double) } "
     "Do(n = 0) While { Break(n >= 4) Do(e = d + n * 1.5) Do(d = 10 - e / 4) Do(d = d * (n + 0.5)) "
     "Do(e = 6 / (n - 1.0)) Do(d = d + e) Do(e = u + n * 2.0) Do(d = d - (e - 1.5) / 3) "
     "Do(e = 7 - (d - 2) * (n + 1.25)) Do(d = d / (1 + e * e)) Do(n++) } Do(r = d * 1000000)",
     true},
    // A text joined onto itself grows in place (the general way joins it
    // aside): one character, the text itself, and a short text stored over
    // a long one before it grows again.
    {"TextsJoinedOntoThemselves",
     "Variable { Name(c) Type(VarString) } Do(c = \"x\") "
     "Do(n = 0) While { Break(n >= 60) Do(t = t + c) If { Condition(n % 16 == 15) Then { Do(t = t + t) } } "
     "Do(n++) } Do(i = n) Do(t = \"ab\") Do(t = t + t) Do(t = t + \"-\") Do(t = t + c)",
     false},
    // Members of array elements indexed by a variable or a literal: read,
    // stored and compound-stored, an index past the end on one turn, an
    // element without an object, and objects of the class in turn (one
    // lookup memo for all of them).
    {"MembersOfArrayElements",
     "Class { Name(Q) Variable { Name(a) Type(LongInt) } Variable { Name(b) Type(LongInt) } "
     "Constructor { Body { Do(a = 2) Do(b = 0) } } }\n"
     "Variable { Name(arr) New(Q{ }) Dimension(3) }\nVariable { Name(none) Class(Q) Dimension(2) }\n"
     "Do(n = 0) While { Break(n >= 8) Do(z = n % 4) Do(arr[z].b += arr[z].a * 2) "
     "Do(arr[z].a = arr[z].a + n) Do(r = r + arr[z].b) Do(arr[1].a = arr[1].a - 1) Do(n++) } "
     "Do(i = arr[0].a * 100 + arr[2].b) Do(h = none[1].a) Do(none[0].b = 3)",
     true},
    // Comparisons of texts: plain variables, literals and members on
    // either side, a null text, orders that depend on the letters' case,
    // a text that changes between turns and an object that is not there.
    {"TextsCompared",
     "Class { Name(R) Variable { Name(s) Type(VarString) } Variable { Name(u) Type(VarString) } "
     "Constructor { Body { Do(s = \"open\") } } }\n"
     "Variable { Name(row) New(R{ }) }\nVariable { Name(w) Type(VarString) }\nVariable { Name(e) Class(R) }\n"
     "Do(n = 0) While { Break(n >= 6) If { Condition(row.s == \"open\" && n > 1) Then { Do(r = r + 1) } } "
     "If { Condition(t < row.s) Then { Do(i = i + 10) } Else { Do(i = i - 1) } } "
     "If { Condition(row.u != w) Then { Do(z = z + 100) } } "
     "If { Condition(\"Open\" >= row.s) Then { Do(z = z + 1000) } } "
     "If { Condition(e.s == \"x\") Then { Do(z = z + 7) } } "
     "Do(t = t + \"o\") If { Condition(n == 3) Then { Do(row.s = \"Opem\") } } Do(n++) }",
     true},
    // Texts of the same bytes under every comparison, then texts that
    // differ only in the letters' case, which the collation orders.
    {"TextsComparedWhenTheSame",
     "Class { Name(R) Variable { Name(s) Type(VarString) } Constructor { Body { Do(s = \"Open\") } } }\n"
     "Variable { Name(row) New(R{ }) }\nVariable { Name(w) Type(VarString) } Do(w = \"Open\") "
     "Do(n = 0) While { Break(n >= 3) If { Condition(row.s == w) Then { Do(r = r + 1) } } "
     "If { Condition(row.s != w) Then { Do(r = r + 10) } } If { Condition(row.s <= w) Then { Do(i = i + 1) } } "
     "If { Condition(row.s < w) Then { Do(i = i + 10) } } If { Condition(w >= row.s) Then { Do(z = z + 1) } } "
     "If { Condition(row.s > w) Then { Do(z = z + 10) } } If { Condition(n == 1) Then { Do(w = \"open\") } } "
     "Do(n++) }",
     false},
    // A lone text assigned: a member, a String member, a plain variable, a
    // literal, the target itself, a null member (the target becomes null),
    // a member changed between turns and an object that is not there.
    {"TextsAssignedAlone",
     "Class { Name(R) Variable { Name(s) Type(VarString) } Variable { Name(u) Type(VarString) } "
     "Variable { Name(f) Type(String) } Constructor { Body { Do(s = \"open\") Do(f = \"fix\") } } }\n"
     "Variable { Name(row) New(R{ }) }\nVariable { Name(w) Type(VarString) }\nVariable { Name(e) Class(R) }\n"
     "Variable { Name(c) Type(VarString) } "
     "Do(n = 0) While { Break(n >= 4) Do(w = row.s) Do(t = t + w) Do(w = row.f) Do(w = w) Do(t = t + w) "
     "Do(c = \"lit\") Do(w = c) Do(t = t + w + \",\") Do(c = row.u) If { Condition(c == \"\") Then { Do(z = z + 1) } } "
     "If { Condition(n == 1) Then { Do(row.s = \"shut\") } } Do(n++) } Do(w = e.s) Do(t = t + w)",
     true},
    // Three and four texts joined: members and literals, a null member, a
    // text joined onto itself with two more, a member that is no text, an
    // object that is not there, five texts (the general way), and a
    // member changed between turns; t shows them all at the end.
    {"TextsJoinedInChains",
     "Class { Name(R) Variable { Name(s) Type(VarString) } Variable { Name(u) Type(VarString) } "
     "Variable { Name(k) Type(LongInt) } Constructor { Body { Do(s = \"open\") Do(k = 4) } } }\n"
     "Variable { Name(row) New(R{ }) }\nVariable { Name(w) Type(VarString) }\nVariable { Name(e) Class(R) }\n"
     "Variable { Name(c) Type(VarString) } Do(c = \"x\") "
     "Do(n = 0) While { Break(n >= 5) Do(w = row.s + \": \" + c) Do(t = t + c + \"-\") "
     "Do(w = w + row.u + row.s + c) Do(c = c + w + row.s) "
     "If { Condition(n == 2) Then { Do(row.s = \"shut\") } } "
     "Do(n++) } Do(w = row.s + \"/\" + row.k) Do(c = e.s + \"a\" + \"b\") "
     "Do(t = t + \"1\" + c + \"2\" + row.s) Do(t = t + \"|\" + w + \"|\" + c) Do(i = n)",
     true},
    // Texts appended the general way ("+=", a number, the text itself)
    // between the compact form's joins onto the same text, and a short
    // text stored over a long one before it grows again.
    {"TextsAppendedTheGeneralWay",
     "Variable { Name(c) Type(VarString) } Do(c = \"x\") "
     "Do(n = 0) While { Break(n >= 40) Do(t += c) Do(t = t + n) Do(t = t + c) "
     "If { Condition(n % 10 == 9) Then { Do(t += t) Do(c = t + c) Do(t = \"ab\") } } Do(n++) } Do(i = n)",
     false},
    // Null texts only, three of them: what the join stores.
    {"NullTextsJoinedInAChain", "Variable { Name(u) Type(VarString) } Do(t = u + u + u)", false},
    {"AMemberOfAnObjectThatIsNotThere",
     "Class { Name(P) Variable { Name(q) Type(LongInt) } Constructor { Body { } } }\n"
     "Variable { Name(e) Class(P) }\n"
     "Function { Name(peek) Result { Type(LongInt) } Body { Return(e.q) } }\n"
     "Do(n = 0) While { Break(n >= 2) Do(r = r + e.q) Do(e.q = 3) Do(e.q += 1) Do(i = i + peek{ }) Do(n++) }",
     true},
    // An object that no script variable holds any more, reached through a
    // variable that still refers to it: a read reports, a store and a
    // compound store of its member (plain, and as `m = m + x`) do not.
    {"MembersOfAnObjectNoLongerHeld",
     "Class { Name(G) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 5) } } }\n"
     "Variable { Name(g) Class(G) }\n"
     "Do(n = 0) While { Break(n >= 3) Variable { Name(p) New(G{ }) } Do(p.k = p.k + n) Do(g = p) Do(n++) } "
     "Do(g.k = 7) Do(g.k += 2) Do(g.k = g.k + 1) Do(r = g.k) Do(i = g.k + 1)",
     true},
    // A member assigned its own value combined with a pure operand reads
    // and stores it through one lookup: each operator, a remainder by 0
    // and by -1, wrapping, a null member and a null operand, members of
    // array elements (a plain and a literal index, an index past the end),
    // and near misses that name another member or another object.
    {"MembersUpdatedFromThemselves",
     "Class { Name(U) Variable { Name(a) Type(LongInt) } Variable { Name(b) Type(LongInt) } "
     "Variable { Name(u) Type(LongInt) } Constructor { Body { Do(a = 2147483600) Do(b = 7) } } }\n"
     "Variable { Name(o) New(U{ }) }\nVariable { Name(p) New(U{ }) }\n"
     "Variable { Name(items) New(U{ }) Dimension(3) }\nVariable { Name(w) Type(LongInt) }\n"
     "Do(n = 0) While { Break(n >= 5) Do(o.a = o.a + 40) Do(o.b = o.b - n) Do(o.b = o.b * 3) "
     "Do(o.b = o.b % (n - 1)) Do(o.b = o.b % (2 - n)) Do(p.a = p.a + o.b) Do(o.u = o.u + 1) "
     "Do(p.b = p.b + w) Do(o.a = o.b + 1) Do(p.b = o.b + p.b) Do(i = n % 4) "
     "Do(items[i].a = items[i].a + n * 2) Do(items[1].b = items[1].b * 2) Do(items[i].b = items[i].b + "
     "items[i].a) Do(r = r + o.a % 1000 + o.b + p.a % 1000 + p.b + items[0].a + items[1].b) Do(n++) }",
     true},
    // A leaf stored or combined into a member, without the step loop: a
    // null leaf, a remainder by 0 that leaves the member as it was.
    {"LeavesStoredIntoMembers",
     "Class { Name(V) Variable { Name(a) Type(LongInt) } Constructor { Body { Do(a = 5) } } }\n"
     "Variable { Name(o) New(V{ }) }\nVariable { Name(w) Type(LongInt) }\n"
     "Do(n = 0) While { Break(n >= 3) Do(o.a += n) Do(o.a *= 3) Do(r = r + o.a) Do(o.a %= n) Do(o.a = w) "
     "Do(i = i + o.a) Do(o.a = n) Do(o.a = 7) Do(n++) } Do(z = o.a)",
     true},
    // Branches in loops: both sides, a null side, a nested branch, a side
    // with a local of its own, a condition that declines (a null operand),
    // a remainder by 0 and a call inside a side, and Return, Continue,
    // Break and Abort answered from inside a side.
    {"BranchGroupsInLoops",
     "Variable { Name(u) Type(LongInt) } "
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(m) Type(LongInt) } Do(m = 0) "
     "While { Do(m++) If { Condition(m >= k) Then { Return(m * 10) } } } } }\n"
     "Do(n = 0) While { Break(n >= 9) "
     "If { Condition(n % 3 == 0) Then { Do(r = r + n) Do(i = i + 12 % (n - 3)) } "
     "Else { Do(z = z + f{ k(n) }) If { Condition(n == 5) Then { Do(r += 100) } Else { Do(r -= 1) } } } } "
     "If { Condition(n + u > 3) Then { Do(r -= 1) } } "
     "If { Condition(n == 7) Then { Do(n += 1) Continue(n > 0) Do(r = 0) } } "
     "If { Condition(n == 8) Then { Variable { Name(k) Type(LongInt) } Do(k = n) Do(r = r + k) } } "
     "Do(n++) } "
     "Do(n = 0) While { Do(n++) If { Condition(n >= 4) Then { Do(r = r * 2) Break(n > 0) Do(r = 0) } "
     "Else { Do(i += 1) } } } "
     "Do(h = 0) While { Do(h++) If { Condition(h > 2) Then { Abort(h < 2) Do(r = 0) } } }",
     true},
    // Sides of branches in a loop of compact statements alone run their
    // compact code in the loop's pass: both sides, a branch nested in an
    // Else and in a Then, a side whose code declines on one turn (a
    // remainder by 0) before more statements of that side and of the side
    // around it, a null condition nested in a side, a side with a local of
    // its own, and Continue and Break answered from a nested side.
    {"PureSidesInLoops",
     "Variable { Name(u) Type(LongInt) } "
     "Do(n = 0) While { Break(n >= 12) "
     "If { Condition(n % 4 == 3) Then { Do(r = r - 3) } "
     "Else { If { Condition(n % 4 == 1) Then { Do(r += 1) Do(i = i + 7 % (n - 1)) Do(i += 2) } "
     "Else { Do(z = z + n) } } Do(r = r * 2 % 1000) } } "
     "If { Condition(n > 2) Then { If { Condition(n + u > 4) Then { Do(z += 100) } Else { Do(z -= 1) } } "
     "Do(i = i + 1) } } "
     "If { Condition(n == 9) Then { Variable { Name(k) Type(LongInt) } Do(k = n) Do(r = r + k) } } "
     "If { Condition(n % 5 == 4) Then { If { Condition(n < 10) Then { Do(n += 2) Continue(n > 0) } } } } "
     "If { Condition(n == 11) Then { If { Condition(r != 0) Then { Break(z > 0) Do(r = 0) } } } } "
     "Do(n++) } Do(h = n)",
     true},
    // Sides nested three deep in a loop's pass whose code declines (a
    // remainder by 0) at each depth on some turn, in a Then and in an Else,
    // with more statements after it in that side and in the sides around
    // it, and a side with a local under them: the Ifs around the statement
    // that runs its general way are held, each once, and let go after.
    {"NestedSidesGoingTheGeneralWay",
     "Do(n = 0) While { Break(n >= 9) "
     "If { Condition(n % 2 == 0) Then { If { Condition(n % 4 == 0) Then { "
     "If { Condition(n > 3) Then { Do(r = r + 5 % (n - 4)) Do(r += 1) } Else { Do(z = z + 9 % n) Do(z += 1) } } "
     "Do(i = i + 7 % (n - 8)) Do(i += 3) } Else { Do(z = z + 11 % (n - 2)) Do(z += 2) } } "
     "Do(r = r * 3 % 1000) } "
     "Else { If { Condition(n == 5) Then { Variable { Name(k) Type(LongInt) } Do(k = n) Do(h = h + k) } "
     "Else { Do(h = h + 1) } } } } "
     "Do(n++) }",
     true},
    // A loop whose statements all have compact code runs stretches of them
    // with one check of the focus and the pending error: the stretch goes
    // on after a statement that declines (a remainder by 0, a null operand)
    // and after a branch that called a function reporting inside, a
    // Continue and a Break answered between them, a text joined last.
    {"StretchesOfCompactStatements",
     "Variable { Name(u) Type(LongInt) } "
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z = z + 10 % k) Return(k) } }\n"
     "Do(n = 0) While { Break(n >= 8) Do(n++) Do(r = r + 12 % (n - 3)) "
     "If { Condition(n % 3 == 1) Then { Do(i = i + f{ k(n - 4) }) } Else { Do(u = n) } } "
     "Do(r = r * 3 + u) Continue(n % 4 == 2) Do(i = i - r % 7) "
     "If { Condition(n == 7) Then { Break(r != 0) } } Do(t = t + \"x\") }",
     true},
    // An If over a Double with an Else, each side Do statements alone, in a
    // loop's pass: on one turn a side's statement past its first declines
    // (a remainder by 0) and the side goes on from it, the statements
    // before it run once; a Double stepped in each side.
    {"DoubleSidesDecliningPartway",
     "Do(n = 0) Do(d = 0.5) While { Break(n >= 7) "
     "If { Condition(d > 3.5) Then { Do(r = r * 3 + 1) Do(d = d + 0.25) Do(z = z + 7 % (n - 5)) Do(i += 2) } "
     "Else { Do(i = i * 5 + 1) Do(z = z + 9 % (n - 1)) Do(d = d + 1.5) Do(r += 4) } } Do(n++) }",
     true},
};

// What a run leaves: every variable's text and every report.
std::string Outcome(bool compact, const Row& row, bool& reported) {
    XiExprCode::SetEnabled(compact);
    StatementRunner run;
    for (const char* name : {"r", "i", "n", "z"})
        run.Declare(name, kXiTypeLongInt, "0");
    run.Declare("d", kXiTypeDouble, "0");
    run.Declare("h", kXiTypeShortInt, "0");
    run.Declare("t", kXiTypeVarString, "");
    std::string outcome;
    {
        SinkCapture capture;
        outcome = std::to_string(run.LoadAndRun(row.script));
        outcome += " sink:" + capture.Ids();
    }
    XiExprCode::SetEnabled(true);
    for (const char* name : {"r", "i", "n", "z", "d", "h", "t"}) {
        const XiValue value = run.Value(name);
        outcome += std::string(" ") + name + "=" + (value->IsNull() ? "null" : value.AsString().c_str());
    }
    reported = !run.ErrorIds().empty() || !run.NoteIds().empty();
    return outcome + " errors:" + run.ErrorIds() + " notes:" + run.NoteIds();
}

class CompactPathsTest : public ::testing::TestWithParam<Row> {};

TEST_P(CompactPathsTest, AnswersAsTheGeneralPath) {
    const Row& row = GetParam();
    bool reported = false, compactReported = false;
    const std::string general = Outcome(false, row, reported);
    EXPECT_EQ(Outcome(true, row, compactReported), general);
    EXPECT_EQ(reported, row.reports) << general;
}

INSTANTIATE_TEST_SUITE_P(Statements, CompactPathsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

// A loop's pass holds an If whose side it runs only once something there
// runs its general way, and lets go of it after: run straight as a loop
// body, the statements of nested sides that decline at each depth leave
// every statement of the tree with the count it had, and the values the
// same loop gives under a While.
void CountHolds(const XiResActionGroupImp& group, std::vector<std::pair<const void*, int32_t>>& counts) {
    const std::vector<XiCompactStatement>& forms = group.GetCompactForms();
    for (int32_t i = 0; i < group.GetCount(); ++i) {
        XiResAction statement;
        group.GetStatement(statement, i);
        counts.emplace_back(statement.Get(), statement->GetRefCount());
        if (forms.empty() || forms[static_cast<size_t>(i)].kind != XiCompactStatement::kBranch)
            continue;
        for (const XiResActionImp* side : forms[static_cast<size_t>(i)].branches)
            if (side && typeid(*side) == typeid(XiResActionGroupImp))
                CountHolds(static_cast<const XiResActionGroupImp&>(*side), counts);
    }
}

TEST(PureLoopPassTest, LetsGoOfTheIfsItHeld) {
    const std::string body =
        "Break(n >= 9) "
        "If { Condition(n % 2 == 0) Then { If { Condition(n % 4 == 0) Then { "
        "If { Condition(n > 3) Then { Do(r = r + 5 % (n - 4)) Do(r += 1) } Else { Do(z = z + 9 % n) } } "
        "Do(i = i + 7 % (n - 8)) Do(i += 3) } Else { Do(z = z + 11 % (n - 2)) Do(z += 2) } } "
        "Do(r = r * 3 % 1000) } Else { Do(z += 1) } } Do(n++)";
    const auto values = [](StatementRunner& run) {
        std::string text;
        for (const char* name : {"r", "i", "n", "z"})
            text += std::string(name) + "=" + run.Value(name).AsString().c_str() + " ";
        return text;
    };
    const auto declare = [](StatementRunner& run) {
        for (const char* name : {"r", "i", "n", "z"})
            run.Declare(name, kXiTypeLongInt, "0");
    };
    StatementRunner loop;
    declare(loop);
    {
        SinkCapture capture;
        ASSERT_EQ(loop.LoadAndRun(("While { " + body + " }").c_str()), 0);
    }

    StatementRunner run;
    declare(run);
    ASSERT_TRUE(run.Load(body.c_str()));
    auto& group = static_cast<XiResActionGroupImp&>(*run.Group().Get());
    ASSERT_TRUE(group.IsPureLoop());
    std::vector<std::pair<const void*, int32_t>> before, after;
    CountHolds(group, before);
    ASSERT_GE(before.size(), 14U) << "the sides are groups of compact statements";
    {
        SinkCapture capture;
        EXPECT_EQ(group.ExecuteAsPureLoop(run.Global(), XiValue()), kXiExecuteGoOn);
    }
    CountHolds(group, after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(values(run), values(loop));
    EXPECT_EQ(run.ErrorIds(), loop.ErrorIds());
}

// Every statement run checks the focus once, before anything else, whichever
// way it runs: its compact form, a compact form that declines (no compact
// code, or values it does not take) and goes on the general way, or no
// compact form at all; so does every call of a script function. A context
// of its own class above the global scope counts the checks.
class CountingContext : public XiResVariableContextImp {
    XI_TYPE_KIND(CountingContext, XiResVariableContextImp)

public:
    bool ValidateFocus() override {
        ++checks;
        return true;
    }
    int32_t checks = 0;
};

struct FocusRow {
    const char* name;
    const char* script;
    int32_t checks; // statements run plus calls made
};

void PrintTo(const FocusRow& row, std::ostream* out) {
    *out << row.name;
}

const FocusRow kFocusRows[] = {
    // Do, then per turn Break, the text Do, If and the increment (the Then
    // branch's Do on the first turn), and the last Break: 1 + 5 + 4 + 1.
    {"LoopStatements",
     "Do(n = 0) While { Break(n >= 2) Do(t = t + \"a\") If { Condition(t == \"a\") Then { Do(r = 1) } } "
     "Do(n++) }",
     11},
    // The Do of calls, g's call and Return of calls, two calls of c and
    // their Returns.
    {"ReturnOfCalls",
     "Function { Name(c) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k * 3) } "
     "}\n"
     "Function { Name(g) Result { Type(LongInt) } Body { Return(c{ k(1) } + c{ k(2) }) } }\n"
     "Do(r = g{})",
     7},
    // A Do of calls run from its group, and a Return of calls in the
    // callee: the Do, g's call, its Return, c's two calls and their Returns;
    // then a Do whose second call leaves its result null: the Do, two calls,
    // one Return.
    {"DoOfCalls",
     "Function { Name(c) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k * 3) } "
     "}\n"
     "Function { Name(nr) Result { Type(LongInt) } Body { } }\n"
     "Function { Name(g) Result { Type(LongInt) } Body { Return(c{ k(1) } + c{ k(2) }) } }\n"
     "Do(r = g{} - 1) Do(i = c{ k(4) } + nr{})",
     11},
    // Forms that decline at run time: a remainder by zero, a null operand,
    // a Return converted into a Double result; each call and its Return.
    {"FormsThatDecline",
     "Variable { Name(u) Type(LongInt) } "
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(Double) } Body { Return(k + 1) } "
     "}\n"
     "Do(r = 5 % z) Do(i = u + 1) Do(d = f{ k(2) }) If { Condition(u > 1) Then { Do(r = 2) } }",
     6},
    // A recursive function: each of its five calls, its If, and its Return
    // at every depth (the Then branch's Return at the last).
    {"Recursion",
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k < 1) Then { Return(0) } } Return(k + f{ k(k - 1) }) } }\n"
     "Do(r = f{ k(4) })",
     16},
};

// The variables the rows use, in a global scope under the counter.
void DeclareUnderCounter(StatementRunner& run, CountingContext& counter) {
    run.Global()->SetParent(XiResScope(&counter));
    for (const char* name : {"r", "i", "n", "z"})
        run.Declare(name, kXiTypeLongInt, "0");
    run.Declare("d", kXiTypeDouble, "0");
    run.Declare("t", kXiTypeVarString, "");
}

int32_t FocusChecks(bool compact, const FocusRow& row, std::string& outcome) {
    XiExprCode::SetEnabled(compact);
    const XiHandle<CountingContext> counter = XiMake<CountingContext>();
    int32_t checks = 0;
    {
        StatementRunner run;
        DeclareUnderCounter(run, *counter);
        const bool loaded = run.Load(row.script);
        counter->checks = 0;
        if (loaded)
            outcome = std::to_string(run.Run());
        checks = counter->checks;
        outcome += std::string(" r=") + run.Value("r").AsString().c_str() + " errors:" + run.ErrorIds() +
                   " notes:" + run.NoteIds();
        run.Global()->SetParent(XiResScope());
    }
    XiExprCode::SetEnabled(true);
    return checks;
}

class FocusChecksTest : public ::testing::TestWithParam<FocusRow> {};

TEST_P(FocusChecksTest, OnceForEveryStatementAndCall) {
    const FocusRow& row = GetParam();
    std::string general, compact;
    EXPECT_EQ(FocusChecks(false, row, general), row.checks) << general;
    EXPECT_EQ(FocusChecks(true, row, compact), row.checks) << compact;
    EXPECT_EQ(compact, general);
}

INSTANTIATE_TEST_SUITE_P(Statements, FocusChecksTest, ::testing::ValuesIn(kFocusRows),
                         [](const ::testing::TestParamInfo<FocusRow>& info) {
                             return std::string(info.param.name);
                         });

// Calls of simple functions run through their flat form against the same
// scripts run the general way (flat forms off, and compact forms off too):
// the same values, reports, sink and focus checks. Every script calls its
// functions from a loop, so that the form is compiled after the first turns
// and runs in the later ones; some turns leave the form's set (an argument
// that is no number, a call the form cannot stand for) and some functions
// are never in it.
// Method calls of a class instance whose body the flat form takes (LongInt
// arguments, locals and members of "this"), against the general way; the
// plain runner has no focus target, so that the form runs wherever it
// takes the call.
const Row kMethodRows[] = {
    // Two objects of a class, members that wrap, a method without
    // arguments, and members read outside between the calls.
    {"MembersChangedAndReadByMethods",
     "Class { Name(C) Variable { Name(k) Type(LongInt) } Variable { Name(m) Type(LongInt) } "
     "Constructor { Body { Do(k = 2147483000) Do(m = 1) } } "
     "Method { Name(add) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(k = k + x * 100) Do(m = m * 3 - k) Return(k + m) } } "
     "Method { Name(get) Result { Type(LongInt) } Body { Return(k - m) } } }\n"
     "Variable { Name(a) New(C{ }) }\nVariable { Name(b) New(C{ }) }\n"
     "Do(n = 0) While { Break(n >= 6) Do(r = r + a.add{ x(n) }) "
     "If { Condition(n % 2 == 0) Then { Do(i = i + b.add{ x(n + 1) } % 1000) } } "
     "Do(z = a.get{ } - b.get{ }) Do(a.m = a.m + 1) Do(n++) } Do(n = a.k) Do(d = b.get{ })",
     false},
    // A local, an If with an Else, two arguments.
    {"LocalsAndBranchesInAMethod",
     "Class { Name(S) Variable { Name(s) Type(LongInt) } Constructor { Body { Do(s = 0) } } "
     "Method { Name(step) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Variable { Name(v) Type(LongInt) } "
     "If { Condition(a < b) Then { Do(v = b - a) } Else { Do(v = a * 2) Do(s = s + 1) } } "
     "Do(s = s + v) Return(s) } } }\n"
     "Variable { Name(o) New(S{ }) }\n"
     "Do(n = 0) While { Break(n >= 8) Do(r = r * 7 + o.step{ a(n) b(4) }) Do(n++) } Do(i = o.s)",
     false},
    // A member null until the loop sets it, a null argument that makes it
    // null again, and a member made null between calls of a method whose
    // form ran before.
    {"NullMembersAndArguments",
     "Class { Name(N) Variable { Name(k) Type(LongInt) } Variable { Name(j) Type(LongInt) } "
     "Constructor { Body { Do(j = 0) } } "
     "Method { Name(add) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(k = k + x) Return(k) } } "
     "Method { Name(put) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(j = x) Return(j) } } }\n"
     "Variable { Name(o) New(N{ }) }\nVariable { Name(w) Type(LongInt) }\n"
     "Do(n = 0) While { Break(n >= 5) Do(r = o.add{ x(n) }) If { Condition(n == 1) Then { Do(o.k = 5) } } "
     "Do(i = i + o.put{ x(n) }) If { Condition(n == 3) Then { Do(z = o.add{ x(w) }) } } Do(n++) } "
     "Do(o.j = w) Do(i = o.put{ x(o.j) }) Do(r = o.add{ x(1) })",
     false},
    // A method calling itself, and one calling a function: the general way.
    {"MethodsThatCall",
     "Function { Name(f) Argument { Name(a) Type(LongInt) } Result { Type(LongInt) } Body { Return(a * 2) } "
     "}\n"
     "Class { Name(R) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 0) } } "
     "Method { Name(down) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(k = k + 1) If { Condition(x < 1) Then { Return(k) } } Return(this.down{ x(x - 1) } + x) } } "
     "Method { Name(twice) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(k = k + f{ a(x) }) Return(k) } } }\n"
     "Variable { Name(o) New(R{ }) }\n"
     "Do(n = 0) While { Break(n >= 4) Do(r = r + o.down{ x(n) }) Do(i = o.twice{ x(n) }) Do(n++) }",
     false},
    // A method of a base class called on objects of it and of a derived
    // class, and a method of the derived class reading an inherited member.
    {"MethodsOfDerivedClasses",
     "Class { Name(A) Variable { Name(a) Type(LongInt) } Constructor { Body { Do(a = 10) } } "
     "Method { Name(inc) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(a = a + x) Return(a) } } }\n"
     "Class { Name(B) Base(A) Variable { Name(b) Type(LongInt) } Constructor { Body { Do(b = 1) } } "
     "Method { Name(both) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(a = a - x) Do(b = b * 2 + a) Return(a + b) } } }\n"
     "Variable { Name(p) New(A{ }) }\nVariable { Name(q) New(B{ }) }\n"
     "Do(n = 0) While { Break(n >= 5) Do(r = r + p.inc{ x(n) } + q.inc{ x(n) }) "
     "Do(i = i + q.both{ x(n) } % 1000) Do(n++) } Do(z = q.a + q.b)",
     false},
    // Objects of a class and of one derived from it made between other
    // declarations, so that their member lists were copied at different
    // times: a method of the base class called on each in turn, members
    // read and set between the calls, a derived method reading both levels.
    {"ObjectsMadeBetweenDeclarations",
     "Class { Name(A) Variable { Name(a) Type(LongInt) } Variable { Name(b) Type(LongInt) } "
     "Constructor { Body { Do(a = 3) Do(b = 40) } } "
     "Method { Name(mix) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(a = a + x) If { Condition(a > b && x < 5) Then { Do(b = a) } } Return(a * 10 + b % 7) } } }\n"
     "Class { Name(B) Base(A) Variable { Name(c) Type(LongInt) } Constructor { Body { Do(c = 2) } } "
     "Method { Name(all) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(c = c * 2 + a - x) Return(c + b) } } }\n"
     "Variable { Name(p) New(A{ }) }\nVariable { Name(w) Type(LongInt) }\nVariable { Name(q) New(B{ }) }\n"
     "Variable { Name(v) Type(LongInt) }\nVariable { Name(p2) New(A{ }) }\n"
     "Do(n = 0) While { Break(n >= 9) Do(r = r + p.mix{ x(n) } % 1000) Do(i = i + q.mix{ x(n * 2) } % 1000) "
     "Do(z = z + p2.mix{ x(9 - n) } % 1000 + q.all{ x(n) } % 1000) Do(p2.b = p2.b + p.a) Do(n++) } "
     "Do(n = p.a * 1000 + p.b) Do(r = r * 10 + q.c % 1000) Do(i = i * 10 + p2.b % 1000)",
     false},
    // Objects that no script variable holds any more, reached through a
    // variable that still refers to one, a variable without an object, and
    // a method that gives the variable it was called through another object.
    {"ObjectsGoneMissingOrReplaced",
     "Class { Name(G) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 5) } } "
     "Method { Name(add) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(k = k + x) Return(k) } } "
     "Method { Name(drop) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(e = f) Do(k = k + x) Return(k) } } }\n"
     "Variable { Name(g) Class(G) }\nVariable { Name(none) Class(G) }\n"
     "Variable { Name(e) New(G{ }) }\nVariable { Name(f) New(G{ }) }\n"
     "Do(n = 0) While { Break(n >= 3) Variable { Name(p) New(G{ }) } Do(r = r + p.add{ x(n) }) Do(g = p) "
     "Do(n++) } "
     "Do(i = g.add{ x(1) }) Do(z = none.add{ x(2) }) Do(n = e.add{ x(1) }) Do(n = n * 100 + e.drop{ x(3) }) "
     "Do(r = r * 100 + e.add{ x(1) } + f.k)",
     true},
    // Methods of a LongInt result that end without a Return, on every call
    // or on some.
    {"MethodsWithoutAReturn",
     "Class { Name(M) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 1) } } "
     "Method { Name(bump) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } Body { Do(k = k + x) } } "
     "Method { Name(maybe) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(x > 1) Then { Return(k) } } Do(k = k * 2) } } }\n"
     "Variable { Name(o) New(M{ }) }\n"
     "Do(n = 0) While { Break(n >= 4) Do(r = o.bump{ x(n) }) Do(i = o.maybe{ x(n) }) Do(n++) } Do(z = o.k)",
     true},
};

class CompactMethodsTest : public ::testing::TestWithParam<Row> {};

TEST_P(CompactMethodsTest, AnswerAsTheGeneralPath) {
    const Row& row = GetParam();
    bool reported = false, compactReported = false;
    const std::string general = Outcome(false, row, reported);
    EXPECT_EQ(Outcome(true, row, compactReported), general);
    EXPECT_EQ(reported, row.reports) << general;
}

INSTANTIATE_TEST_SUITE_P(Methods, CompactMethodsTest, ::testing::ValuesIn(kMethodRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

struct FlatRow {
    const char* name;
    const char* script;
    const char* then; // run after the script in the same global scope; may be null
    bool reports;     // the runs report something (else they must not)
};

void PrintTo(const FlatRow& row, std::ostream* out) {
    *out << row.name;
}

constexpr const char* kFib =
    "Function { Name(fib) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
    "Body { If { Condition(k < 2) Then { Return(k) } } "
    "Return(fib{ k(k - 1) } + fib{ k(k - 2) }) } }\n";

const FlatRow kFlatRows[] = {
    {"Recursion",
     "Function { Name(fib) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k < 2) Then { Return(k) } } Return(fib{ k(k - 1) } + fib{ k(k - 2) }) } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(r = r * 31 + fib{ k(n + 4) }) Do(n++) }",
     nullptr, false},
    // Two arguments, an If with an Else, a call of the same simple function
    // inside an argument (it must leave the outer call's a alone), numbers
    // that wrap.
    {"CallsOfCallsAndWrap",
     "Function { Name(c) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { If { Condition(a > b) Then { Return(a * 65537 - b) } "
     "Else { Return(b * 65537 + a) } } } }\n"
     "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(c{ a(k) b(c{ a(k * 40000) b(k + 1) }) } * 3) } }\n"
     "Do(n = 0) While { Break(n >= 8) Do(r = r + g{ k(n * 7919) } % 1000) Do(i = c{ a(i) b(n) }) Do(n++) }",
     nullptr, false},
    // A by-reference argument changed by a simple body's caller, around
    // calls of a simple function.
    {"ByReferenceAround",
     "Function { Name(inc) Argument { Name(x) Type(LongInt) ByReference(TRUE) } Body { Do(x = x + 1) } }\n"
     "Function { Name(sq) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k * k) } "
     "}\n"
     "Do(n = 0) While { Break(n >= 6) Do(inc{ x(i) }) Do(r = r + sq{ k(i) }) Do(n++) }",
     nullptr, false},
    // A body that misses its Return on some turns (707 and a null result),
    // called directly and from a simple function.
    {"MissingReturn",
     "Function { Name(m) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k > 2) Then { Return(k) } } } }\n"
     "Function { Name(w) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(m{ k(k) } "
     "+ 1) } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(r = r + w{ k(n) }) Do(i = m{ k(n) }) Do(n++) }",
     nullptr, true},
    // Errors mid-call: an argument divided by zero on one turn, a callee
    // outside the form that divides by zero, a remainder over a simple
    // function's number.
    {"ErrorsMidCall",
     "Function { Name(q) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(100 % k) "
     "} }\n"
     "Function { Name(p) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k + 1) } "
     "}\n"
     "Function { Name(pq) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(p{ k(q{ "
     "k(k) }) }) } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(z = 3 - n) Do(r = r + p{ k(n % z) }) Do(i = i + pq{ k(z) }) "
     "Do(d = p{ k(n) } % z) Do(n++) }",
     nullptr, true},
    // Remainders by literals in a simple body: a negative left side, -1 as
    // divisor over the smallest number, in conditions of nested Ifs of a
    // recursion with three locals, and in a method's body.
    {"RemaindersByLiterals",
     "Function { Name(m) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(k % 7 * 10 + k % (0 - 1) + (0 - 2147483647 - 1 + k - k) % (0 - 1) + (0 - k) % 5) } }\n"
     "Function { Name(count) Argument { Name(depth) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(a) Type(LongInt) } Variable { Name(b) Type(LongInt) } "
     "Variable { Name(res) Type(LongInt) } If { Condition(depth < 2) Then { Do(res = depth % 2) } "
     "Else { Do(a = count{ depth(depth - 1) }) Do(b = count{ depth(depth - 2) }) "
     "If { Condition(depth % 3 == 0) Then { Do(res = a + b + 1) } "
     "Else { If { Condition(a % 4 > b % 4) Then { Do(res = a + b) } Else { Do(res = b) } } } } } } "
     "Return(res) } }\n"
     "Class { Name(A) Variable { Name(v) Type(LongInt) } Constructor { Body { Do(v = 100) } } "
     "Method { Name(put) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(v = v + x) Return(v % 1000) } } }\n"
     "Variable { Name(o) New(A{ }) }\n"
     "Do(n = 0) While { Break(n >= 7) Do(r = r * 31 + m{ k(n * 3 - 9) }) Do(i = i + count{ depth(n + 5) }) "
     "Do(z = z + o.put{ x(n * 300) }) Do(n++) }",
     nullptr, false},
    // Calls beside variables that the calls change: r read after the call,
    // i before it, z and n after a call in a remainder.
    {"CallsBesideVariables",
     "Function { Name(h) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(r = r * 3 + k) Do(i = i + 1) Return(k * 2) } }\n"
     "Function { Name(add) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a + b) } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(r = r + h{ k(n) }) Do(i = h{ k(n) } + i) "
     "Do(z = n - z * 7 + add{ a(n) b(z) } % 13) Do(n++) }",
     nullptr, false},
    // Functions calling each other: left to the general way.
    {"MutualRecursion",
     "Function { Name(ev) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k == 0) Then { Return(1) } } Return(od{ k(k - 1) }) } }\n"
     "Function { Name(od) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k == 0) Then { Return(0) } } Return(ev{ k(k - 1) }) } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(r = r * 2 + ev{ k(n) }) Do(n++) }",
     nullptr, false},
    // A call that omits an argument, and results of other types.
    {"OtherCallsOfTheSameFunction",
     "Function { Name(f) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a - b) } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(r = r + f{ a(n) b(2) }) Do(i = f{ a(n) }) Do(d = f{ a(n) b(1) }) "
     "Do(t = f{ a(n) b(n) }) Do(n++) }",
     nullptr, true},
    // The same names defined again by a second script in the same global
    // scope, after the first script's calls ran flat.
    {"Redefinition",
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k + 1) } "
     "}\n"
     "Do(n = 0) While { Break(n >= 5) Do(r = r + f{ k(n) }) Do(n++) }",
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k * 10) } "
     "}\n"
     "Do(n = 0) While { Break(n >= 5) Do(i = i + f{ k(n) }) Do(n++) }",
     false},
    // Bodies that return at their first statement, called by statements
    // and from a condition: a Return of a lone argument, of an operator over
    // two arguments, of one fused with a literal, of two terms beside a local
    // never read, and one with statements after it that never run; numbers
    // that wrap. A body of calls under way (one in another's actual) calls
    // them from its own form.
    {"BodiesReturningAtOnce",
     "Function { Name(two) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Argument { Name(c) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(u) Type(LongInt) } Return(a * b - c * 65537) } }\n"
     "Function { Name(leaf) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k) } }\n"
     "Function { Name(pair) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(b - a) } }\n"
     "Function { Name(fused) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(k * k % 7) Do(z = z + 1000) } }\n"
     "Function { Name(nest) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(two{ a(k) b(leaf{ k(k + 3) }) c(k * 40000) } - leaf{ k(k) } * 7) } }\n"
     "Do(n = 0) While { Break(n >= 7) Do(r = r * 31 + nest{ k(n * 2147483) }) "
     "If { Condition(fused{ k(n) } > 2) Then { Do(i = i + two{ a(n) b(n + i) c(i) }) } "
     "Else { Do(z = z + leaf{ k(n) }) } } Do(r = r - pair{ a(n) b(i) }) Do(n++) }",
     nullptr, false},
    // Calls made by a statement's calls form (an assignment or an operator
    // over calls): the shape of a call in a loop, two calls in one
    // expression, and calls of a function outside the flat form (it writes
    // a global between them) beside calls of one inside it.
    {"CallsForms",
     "Function { Name(add) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a + b) } }\n"
     "Function { Name(h) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z = z * 3 + k) Return(z) } }\n"
     "Do(n = 0) While { Break(n >= 9) Do(r = add{ a(r) b(n) } % 1000003) "
     "Do(i = add{ a(i) b(1) } * 7 - add{ a(n) b(z) }) Do(t = h{ k(n) } - add{ a(z) b(n) } + h{ k(1) }) "
     "Do(d = add{ a(n) b(h{ k(2) }) } % 1000) Do(n++) }",
     nullptr, false},
    // Errors and missing results inside a calls form: a call whose body
    // divides by zero on one turn, before and after a flat call, and a call
    // that misses its Return (707, a null result) beside one that does not.
    {"CallsFormErrors",
     "Function { Name(add) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a + b) } }\n"
     "Function { Name(q) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(100 % k) "
     "} }\n"
     "Function { Name(m) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k > 2) Then { Return(k) } } } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(z = 3 - n) Do(r = add{ a(r) b(n) } + q{ k(z) }) "
     "Do(i = i * 10 + add{ a(n) b(1) } + m{ k(z * z) }) Do(t = q{ k(z) } * add{ a(n) b(2) } % 1000003) "
     "Do(d = m{ k(n) } % 1000003) Do(n++) }",
     nullptr, true},
    // A call's flat form run from a calls form inside the body of a function
    // that is itself running: the recursive call takes its own way.
    {"CallsFormInRecursion",
     "Function { Name(add) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a + b) } }\n"
     "Function { Name(s) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k < 1) Then { Return(0) } } Do(z = add{ a(z) b(k) } % 1000003) "
     "Return(add{ a(s{ k(k - 1) }) b(k) } % 1000003) } }\n"
     "Do(n = 0) While { Break(n >= 6) Do(r = r * 3 + s{ k(n) } % 1000003) Do(n++) }",
     nullptr, false},
    // Bodies with locals and branches that run on: Fibonacci of one local,
    // an Else and one Return at the end; a local set on one way only and
    // read after (left to the general way, the null it starts with read
    // on some turns); an If without Else that runs on; a nested If whose
    // branches both run on; a local assigned from calls and read by a
    // later statement; a local that keeps nothing from the run before.
    {"LocalsAndBranchesThatRunOn",
     "Function { Name(fe) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(v) Type(LongInt) } "
     "If { Condition(k < 2) Then { Do(v = k) } Else { Do(v = fe{ k(k - 1) } + fe{ k(k - 2) }) } } "
     "Return(v) } }\n"
     "Function { Name(once) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(v) Type(LongInt) } If { Condition(k > 2) Then { Do(v = k * 2) } } "
     "Return(v) } }\n"
     "Function { Name(on) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(v) Type(LongInt) } Variable { Name(w) Type(LongInt) } Do(v = k) Do(w = 7) "
     "If { Condition(k > 2) Then { Do(v = v * 10) } } "
     "If { Condition(k > 1) Then { If { Condition(k > 3) Then { Do(w = 1) } Else { Do(w = 2) } } } "
     "Else { Do(w = w + 3) } } "
     "Return(v * 100 + w) } }\n"
     "Function { Name(sum) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(v) Type(LongInt) } Do(v = on{ k(k) } - fe{ k(k) }) "
     "If { Condition(v == 0) Then { Return(-1) } } Return(v + k) } }\n"
     "Do(n = 0) While { Break(n >= 8) Do(r = r * 31 + fe{ k(n + 3) }) Do(i = i * 7 + on{ k(n) }) "
     "Do(z = z + sum{ k(n) }) Do(d = once{ k(n % 3) }) Do(n++) }",
     nullptr, false},
    // Calls forms whose first calls answer with numbers (a method changing
    // a member, a flat call) and whose last call gives none on some turns
    // (a missed Return, a remainder by zero): the calls made are not made
    // again, and their numbers go on into the general evaluation. (The
    // right operand is evaluated first.)
    {"NumbersBeforeACallWithoutOne",
     "Class { Name(A) Variable { Name(v) Type(LongInt) } Constructor { Body { Do(v = 1) } } "
     "Method { Name(put) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(v = v * 3 + x) Return(v % 1000) } } }\n"
     "Variable { Name(o) New(A{ }) }\n"
     "Function { Name(add) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a + b) } }\n"
     "Function { Name(m) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k > 2) Then { Return(k) } } } }\n"
     "Function { Name(q) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(100 % k) "
     "} }\n"
     "Do(n = 0) While { Break(n >= 6) Do(z = 3 - n) Do(r = m{ k(n) } + add{ a(n) b(r) } + o.put{ x(n) }) "
     "Do(i = q{ k(z) } + add{ a(i) b(n) } * 2 - o.put{ x(1) }) Do(n++) } Do(t = o.v)",
     nullptr, true},
    // Calls forms whose calls run flat on most turns and give way on some:
    // the later call's actual divides by zero on one turn, after the
    // earlier call ran flat; the rest after two flat calls divides by the
    // number of one, zero on one turn; a lone call assigned to the
    // variable its actual reads; a flat call beside a call outside the
    // form and a method call, in both orders.
    {"FlatCallsThatGiveWay",
     "Class { Name(A) Variable { Name(v) Type(LongInt) } Constructor { Body { Do(v = 1) } } "
     "Method { Name(put) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(v = v * 3 + x) Return(v % 1000) } } }\n"
     "Variable { Name(o) New(A{ }) }\n"
     "Function { Name(add) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a + b) } }\n"
     "Function { Name(h) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z = z + k) Return(z) } }\n"
     "Do(n = 0) While { Break(n >= 7) Do(z = 3 - n % 4) "
     "Do(r = add{ a(100 % z) b(n) } + add{ a(r) b(1) } % 1000003) "
     "Do(d = z * 1000 % add{ a(n) b(0 - 3) } + add{ a(n) b(r) }) Do(i = add{ a(i) b(n) }) "
     "Do(i = i + h{ k(1) } * add{ a(n) b(i) } - o.put{ x(n) } + add{ a(z) b(1) }) Do(z = 3 - n % 4) "
     "Do(n++) }",
     nullptr, true},
    // A Return of calls whose calls run flat, in a body outside the flat
    // form: the rest divides by the number of one call, zero on one turn,
    // after both calls ran.
    {"FlatCallsReturned",
     "Function { Name(add) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a + b) } }\n"
     "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z = z + 1) Return(k * 1000 % add{ a(k) b(0 - 3) } + add{ a(k) b(z) }) } }\n"
     "Do(n = 0) While { Break(n >= 8) Do(r = r * 7 + g{ k(n) } % 1000003) Do(n++) }",
     nullptr, true},
    // && and || over comparisons in the conditions of functions and of a
    // method reading and setting members: each side true and false, one
    // nested in the other, and sides that call a function (focus checks
    // and a count only where the shortened evaluation calls).
    {"FlagsJoinedInConditions",
     "Class { Name(M) Variable { Name(c) Type(LongInt) } Variable { Name(p) Type(LongInt) } "
     "Constructor { Body { Do(c = 0) Do(p = 0) } } "
     "Method { Name(put) Argument { Name(v) Type(LongInt) } Argument { Name(lim) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Do(c = c + 1) If { Condition(v > p && v < lim) Then { Do(p = v) } } "
     "If { Condition(v == 0 || c % 4 == 0 && v > 3) Then { Do(p = p - 1) } } Return(c % 7 + p) } } }\n"
     "Variable { Name(o) New(M{ }) }\n"
     "Function { Name(one) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z = z + 1) Return(k % 2) } }\n"
     "Function { Name(pick) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Variable { Name(w) Type(LongInt) } Do(w = 0) "
     "If { Condition(a > b && (a < 9 || b == 2)) Then { Do(w = a - b) } Else { Do(w = b) } } "
     "If { Condition(a == 1 || a % 4 == 2 && b > 0) Then { Do(w = w + 100) } } Return(w) } }\n"
     "Function { Name(gate) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { If { Condition(a == 1 || one{ k(a) } == 1 && b > 0) "
     "Then { Return(1000) } } Return(0) } }\n"
     "Do(n = 0) While { Break(n >= 12) Do(r = r + o.put{ v(n * 7 % 10) lim(8) }) "
     "Do(i = i + pick{ a(n % 11) b(n % 3) } + gate{ a(n % 5) b(n % 3) }) Do(n++) }",
     nullptr, false},
    // Operators with a literal on the right in simple bodies, over an
    // argument, over a computed number and over a call's: each operator,
    // negative literals, a negative number's remainder, -1 as divisor over
    // the smallest number, numbers that wrap, in conditions and returns.
    {"LiteralsOnTheRight",
     "Function { Name(sq) Argument { Name(v) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(v * v - 1) } }\n"
     "Function { Name(lit) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k * 7 > 20) Then { Return((k - 3) * 65537 % 1000 + (k + 2147483600) - 5) } } "
     "If { Condition((k + 1) % 3 == 0) Then { Return((k - 10) % 4 * 100 + sq{ v(k) } * 3 - 2) } } "
     "If { Condition(k - 1 != 0 && k <= 1) "
     "Then { Return((k - 2147483647 - 1) % (0 - 1) - sq{ v(k + 2) } % 7) } } "
     "If { Condition(k * k >= 0 && k < 2) Then { Return(k * (0 - 3) - 2147483647) } } "
     "Return(k - 2 * 5) } }\n"
     "Do(n = 0) While { Break(n >= 7) Do(r = r * 31 + lit{ k(n) }) Do(i = i + lit{ k(n - 3) }) Do(n++) }",
     nullptr, false},
    // Calls compared in the conditions of Ifs and Breaks: a flat call and
    // two on either side; a call outside the flat form that changes the
    // variable compared after it (read after the call) and before it (read
    // before), and on both sides of a comparison (the left one made
    // first); a remainder by zero inside a call on one turn; a missed
    // Return (a null compared); an actual that converts from a Double; a
    // number of calls as a condition; a result of another type; a call
    // joined with && to a comparison.
    {"CallsInConditions",
     "Function { Name(sq) Argument { Name(v) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return((v % 1000) * (v % 1000) % 17) } }\n"
     "Function { Name(h) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z = z * 3 + k) Return(z % 50) } }\n"
     "Function { Name(q) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(100 % k) } }\n"
     "Function { Name(m) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k > 2) Then { Return(k) } } } }\n"
     "Function { Name(dd) Argument { Name(k) Type(LongInt) } Result { Type(Double) } Body { Return(k / 2) } "
     "}\n"
     "Do(n = 0) While { Break(n >= 9) If { Condition(sq{ v(n * 7) } > 8) Then { Do(r = r + 1) } "
     "Else { Do(r = r * 2) } } "
     "If { Condition(sq{ v(n) } + 1 <= sq{ v(n + 1) } - n) Then { Do(i = i + n) } } "
     "If { Condition(h{ k(n) } < z) Then { Do(i = i * 3) } } "
     "If { Condition(h{ k(n) } > h{ k(2) }) Then { Do(i += 1) } } "
     "If { Condition(z > h{ k(1) }) Then { Do(r -= 1) } } "
     "If { Condition(q{ k(4 - n) } != 25) Then { Do(i += 100) } } "
     "If { Condition(m{ k(n) } >= 2) Then { Do(r += 1000) } Else { Do(r -= 7) } } "
     "If { Condition(sq{ v(d) } == 4) Then { Do(i -= 5) } } "
     "If { Condition(sq{ v(n) } - 4) Then { Do(r += 3) } } "
     "If { Condition(dd{ k(n) } > 2) Then { Do(i += 9) } } "
     "If { Condition(sq{ v(n) } > 3 && n > 2) Then { Do(r += 11) } } "
     "Do(d = d + 1.5) Break(sq{ v(n * 5) } == 16) Do(n++) } Do(t = n)",
     nullptr, true},
    // A condition's calls in a recursion, and in a function that is itself
    // running when the condition's call runs again (the inner run takes the
    // general way).
    {"CallsInConditionsInRecursion",
     "Function { Name(sq) Argument { Name(v) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(v * v % 17) } }\n"
     "Function { Name(walk) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { If { Condition(k < 1) Then { Return(0) } } "
     "If { Condition(walk{ k(k - 1) } + sq{ v(k) } > 12) Then { Return(k * 2) } } Return(k + 1) } }\n"
     "Do(n = 0) While { Break(n >= 7) If { Condition(walk{ k(n) } > 5) Then { Do(r = r * 3 + n) } } "
     "Do(n++) }",
     nullptr, false},
    // A condition's call of a function defined again by a second script in
    // the same global scope.
    {"CallsInConditionsRedefined",
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k + 1) } "
     "}\n"
     "Do(n = 0) While { Break(f{ k(n) } > 5) If { Condition(f{ k(n) } % 2 == 0) Then { Do(r = r + n) } } "
     "Do(n++) }",
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k * 10) } "
     "}\n"
     "Do(n = 0) While { Break(f{ k(n) } > 50) If { Condition(f{ k(n) } % 20 == 0) Then { Do(i = i + n) } } "
     "Do(n++) }",
     false},
    // A function defined in a loop body's own scope, shadowing a global one.
    {"LocalDefinition",
     "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } Body { Return(k + 1) } "
     "}\n"
     "Do(n = 0) While { Break(n >= 5) Do(r = r + f{ k(n) }) Do(n++) }\n"
     "Do(n = 0) While { Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(k * 10) } } Break(n >= 5) Do(i = i + f{ k(n) }) Do(n++) }",
     nullptr, false},
    // Conditions whose first call runs flat and whose second gives way:
    // one without a flat form (it assigns a global and divides by its
    // argument), one whose actual divides by zero on one turn. The second
    // is made once after the first, and reports where it divides by zero.
    {"CallsInConditionsGivingWayAfterAFlatCall",
     "Function { Name(sq) Argument { Name(v) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(v * v % 17) } }\n"
     "Function { Name(nf) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(z = z * 2 + 1) Return(100 % k) } }\n"
     "Do(n = 0) While { Break(sq{ v(n) } + nf{ k(n - 3) } > 150) "
     "If { Condition(sq{ v(n) } > nf{ k(n - 2) }) Then { Do(r = r * 3 + n) } Else { Do(i = i + n) } } "
     "If { Condition(sq{ v(n + 1) } > sq{ v(10 % (n - 4)) }) Then { Do(r = r + 5) } Else { Do(i = i * 2) } } "
     "Do(n++) Break(n >= 9) }",
     nullptr, true},
    // Operators over two terms, each a leaf or an operator over two: && and
    // || of comparisons, a sum compared, products subtracted (numbers that
    // wrap, negative ones), in conditions, stores and Returns; and a
    // longer expression that is not of that shape.
    {"OperatorsOverTwoTerms",
     "Function { Name(t) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Argument { Name(c) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(v) Type(LongInt) } Variable { Name(w) Type(LongInt) } "
     "Variable { Name(u) Type(LongInt) } Do(v = a * b - c * a) "
     "If { Condition(a > b && c < v) Then { Do(w = v % 1000 + b) } Else { Do(w = a - b * c) } } "
     "If { Condition(a < 3 || b > c) Then { Do(u = w + a * 2) } Else { Do(u = c * 3 - w) } } "
     "Do(v = a * b + c - v) If { Condition(a + b > c) Then { Return(u * 7 + v % 13) } } Return(u - w * a) } }\n"
     "Do(n = 0) While { Break(n >= 12) Do(r = r + t{ a(n * 40000 - 200000) b(n % 5) c(7 - n) } % 100003) "
     "Do(i = i * 3 + t{ a(n) b(2147483000) c(n * n) } % 997) Do(n++) }",
     nullptr, false},
    // Dos of calls in a loop whose other statements are all pure, so that
    // the loop's pass runs them: a flat call beside one that gives way on
    // some turns (a remainder by zero in its argument, a method whose
    // member is null), the one that gives way made first or after a flat
    // one, a function and a method in one Do, numbers that wrap, a Do of
    // calls as the side of an If; then Dos of calls into a Double past the
    // LongInt range and into a text.
    {"DosOfCallsInALoopsPass",
     "Function { Name(p) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(k * 3 + 1) } }\n"
     "Class { Name(A) Variable { Name(v) Type(LongInt) } Constructor { Body { Do(v = 1) } } "
     "Method { Name(put) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Do(v = v * 2 + x) Return(v % 1000) } } }\n"
     "Variable { Name(o) New(A{ }) }\nVariable { Name(w) Type(LongInt) }\n"
     "Do(n = 0) While { Break(n >= 10) Do(z = 3 - n % 4) "
     "Do(r = r + p{ k(n * 400000000) } * 7 + p{ k(n % z) }) Do(i = i + p{ k(100 % z) } - o.put{ x(n) } % 13) "
     "If { Condition(n == 4) Then { Do(o.v = w) } } If { Condition(n == 6) Then { Do(o.v = 5) } } "
     "If { Condition(n % 3 == 1) Then { Do(r = r - p{ k(n) }) } } Do(n++) } "
     "Do(n = 0) While { Break(n >= 3) Do(d = d + p{ k(n) } * 1000000000.0) Do(t = t + p{ k(n) }) Do(n++) }",
     nullptr, true},
};

enum class Mode { kGeneral, kCompactOnly, kFlat };

// With counted, the row's global scope lies under a context that counts the
// focus checks; without, under none, so that no call needs a focus check
// and a calls form may take the calls' numbers without their result values.
std::string FlatOutcome(Mode mode, const FlatRow& row, bool& reported, bool counted = true) {
    XiExprCode::SetEnabled(mode != Mode::kGeneral);
    XiFlatFunction::SetEnabled(mode == Mode::kFlat);
    const XiHandle<CountingContext> counter = XiMake<CountingContext>();
    std::string outcome;
    {
        StatementRunner run;
        if (counted) {
            DeclareUnderCounter(run, *counter);
        } else {
            for (const char* name : {"r", "i", "n", "z"})
                run.Declare(name, kXiTypeLongInt, "0");
            run.Declare("d", kXiTypeDouble, "0");
            run.Declare("t", kXiTypeVarString, "");
        }
        {
            SinkCapture capture;
            for (const char* script : {row.script, row.then}) {
                if (!script)
                    continue;
                counter->checks = 0;
                outcome += std::to_string(run.LoadAndRun(script));
                outcome += " checks:" + std::to_string(counter->checks) + " ";
            }
            outcome += "sink:" + capture.Ids();
        }
        for (const char* name : {"r", "i", "n", "z", "d", "t"}) {
            const XiValue value = run.Value(name);
            outcome += std::string(" ") + name + "=" + (value->IsNull() ? "null" : value.AsString().c_str());
        }
        reported = !run.ErrorIds().empty() || !run.NoteIds().empty();
        outcome += " errors:" + run.ErrorIds() + " notes:" + run.NoteIds();
        run.Global()->SetParent(XiResScope());
    }
    XiExprCode::SetEnabled(true);
    XiFlatFunction::SetEnabled(true);
    return outcome;
}

// The row run on every way: each must answer as the general way, and report
// what the row says; the general way's outcome.
std::string OutcomeOnEveryWay(const FlatRow& row, bool counted = true) {
    bool reported = false, compactReported = false, flatReported = false;
    const std::string general = FlatOutcome(Mode::kGeneral, row, reported, counted);
    EXPECT_EQ(FlatOutcome(Mode::kCompactOnly, row, compactReported, counted), general);
    EXPECT_EQ(FlatOutcome(Mode::kFlat, row, flatReported, counted), general);
    EXPECT_EQ(reported, row.reports) << general;
    return general;
}

class FlatCallsTest : public ::testing::TestWithParam<FlatRow> {};

TEST_P(FlatCallsTest, AnswersAsTheGeneralPath) {
    (void)OutcomeOnEveryWay(GetParam());
}

// The same rows where no context checks the focus: a calls form then takes
// the numbers of flat calls and compact method calls straight from their
// runs, and where a later call of the form gives no number (a null result,
// an error), hands the numbers already taken to the general evaluation.
TEST_P(FlatCallsTest, AnswersAsTheGeneralPathWithoutAFocusTarget) {
    (void)OutcomeOnEveryWay(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Calls, FlatCallsTest, ::testing::ValuesIn(kFlatRows),
                         [](const ::testing::TestParamInfo<FlatRow>& info) {
                             return std::string(info.param.name);
                         });

// A condition's call and a Do's, in a loop's pass, of a function whose own
// scope checks the focus while the loop's scope has none: the function's
// definition linked under a counting context after the load, the loop's
// global scope under none. Each call's Return checks the focus once (nine
// calls), on every way, and the loop gives the same values.
TEST(FlatCallsFocusTest, ACallChecksItsOwnScopesFocus) {
    const struct {
        const char* loop;
        const char* general; // the outcome of every way
    } cases[] = {
        {"Do(n = 0) While { Break(n >= 9) If { Condition(sq{ v(n) } > 8) Then { Do(r = r * 3 + n) } "
         "Else { Do(i = i + n) } } Do(n++) }",
         "0 checks:9 r=146 i=14 n=9 errors: notes:"},
        {"Do(n = 0) While { Break(n >= 9) Do(r = r * 3 + sq{ v(n) }) Do(n++) }",
         "0 checks:9 r=8878 i=0 n=9 errors: notes:"},
    };
    for (const auto& row : cases) {
        const std::string script = std::string("Function { Name(sq) Argument { Name(v) Type(LongInt) } "
                                               "Result { Type(LongInt) } Body { Return(v * v % 17) } }\n") +
                                   row.loop;
        const auto outcome = [&script](Mode mode) {
            XiExprCode::SetEnabled(mode != Mode::kGeneral);
            XiFlatFunction::SetEnabled(mode == Mode::kFlat);
            const XiHandle<CountingContext> counter = XiMake<CountingContext>();
            std::string text;
            {
                StatementRunner run;
                for (const char* name : {"r", "i", "n"})
                    run.Declare(name, kXiTypeLongInt, "0");
                XiResVariableContext local;
                XiResFunctionDef function;
                if (run.Load(script.c_str()))
                    run.Group()->GetLocalContext(local);
                if (local.IsSet())
                    local->FindFunction(function, XiString("sq"));
                if (function.IsSet()) {
                    function->SetParentContext(XiResVariableContext(counter.Get()));
                    SinkCapture capture;
                    const ExecuteStatus status = run.Run();
                    text = std::to_string(status) + " checks:" + std::to_string(counter->checks);
                    function->SetParentContext(local);
                }
                for (const char* name : {"r", "i", "n"})
                    text += std::string(" ") + name + "=" + run.Value(name).AsString().c_str();
                text += " errors:" + run.ErrorIds() + " notes:" + run.NoteIds();
            }
            XiExprCode::SetEnabled(true);
            XiFlatFunction::SetEnabled(true);
            return text;
        };
        SCOPED_TRACE(row.loop);
        EXPECT_EQ(outcome(Mode::kGeneral), row.general);
        EXPECT_EQ(outcome(Mode::kCompactOnly), row.general);
        EXPECT_EQ(outcome(Mode::kFlat), row.general);
    }
}

// A call whose later actual calls the same function again, directly, through
// another function or deeper, runs with its own earlier actuals: the inner
// call passes into a scope of its own, as a call from the running body does.
// Each row runs the general way, with compact forms only and with flat
// forms (c, add and the wrappers are simple enough for them), and must give
// the values written down here on every way.
struct NestedRow {
    const char* name;
    const char* script;
    const char* values; // what the outcome shows of the variables
    bool reports;
};

void PrintTo(const NestedRow& row, std::ostream* out) {
    *out << row.name;
}

constexpr const char* kPair =
    "Function { Name(c) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
    "Result { Type(LongInt) } Body { Return(a * 100 + b) } }\n";

const NestedRow kNestedRows[] = {
    // 7 * 100 + (1 * 100 + 2); an overwritten a gives 202. The loop makes
    // the wrapper w flat after its first turns: sum over n of n*100 + 102.
    {"DirectNesting",
     "Function { Name(w) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(c{ a(k) b(c{ a(1) b(2) }) }) } }\n"
     "Do(i = c{ a(7) b(c{ a(1) b(2) }) }) Do(n = 0) While { Break(n >= 4) Do(r = r + w{ k(n) }) Do(n++) }",
     " r=1008 i=802 n=4 z=0 ", false},
    // The inner call of c is made by g, called from c's second actual:
    // 7 * 100 + (3 * 100 + 5).
    {"NestingThroughAnotherFunction",
     "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(c{ a(k) b(5) }) } }\n"
     "Function { Name(w) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(c{ a(k) b(g{ k(3) }) }) } }\n"
     "Do(i = c{ a(7) b(g{ k(3) }) }) Do(n = 0) While { Break(n >= 4) Do(r = r + w{ k(n) }) Do(n++) }",
     " r=1820 i=1005 n=4 z=0 ", false},
    // Three levels, and an actual after the nested one:
    // 1 * 10000 + (2 * 10000 + (3 * 10000 + 4 * 100 + 5) * 100 + 6) * 100 + 7.
    {"DeeperNestingAndLaterActuals",
     "Function { Name(f) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Argument { Name(e) Type(LongInt) } Result { Type(LongInt) } Body { Return(a * 10000 + b * 100 + e) } "
     "}\n"
     "Function { Name(w) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Return(f{ a(k) b(f{ a(2) b(f{ a(3) b(4) e(5) }) e(6) }) e(7) }) } }\n"
     "Do(i = w{ k(1) }) Do(n = 0) While { Break(n >= 3) Do(r = w{ k(n) } - r) Do(n++) }",
     " r=306060607 i=306060607 n=3 z=0 ", false},
    // The calls form calls c directly, one call nested in another's actual.
    {"NestingInACallsForm",
     "Do(n = 0) While { Break(n >= 4) Do(r = c{ a(n) b(c{ a(1) b(n) }) } + c{ a(2) b(3) } + r) Do(n++) }",
     " r=1818 i=0 n=4 z=0 ", false},
    // By reference: the outer call's x stays r while the inner call adds
    // to z; then both name r. acc adds a * b to x and returns x.
    {"ByReferenceArguments",
     "Function { Name(acc) Argument { Name(a) Type(LongInt) } "
     "Argument { Name(x) Type(LongInt) ByReference(TRUE) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Do(x = x + a * b) Return(x) } }\n"
     "Do(i = acc{ a(3) x(r) b(acc{ a(2) x(z) b(5) }) }) Do(n = acc{ a(1) x(i) b(acc{ a(2) x(i) b(1) }) })",
     " r=30 i=64 n=64 z=10 ", false},
    // The inner call's second actual fails (a remainder by zero, reported):
    // the inner body runs with a null b, and the outer body still sees its
    // own a (7). rec records each a it sees in i.
    {"AFailingInnerActual",
     "Function { Name(rec) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Do(i = i * 10 + a) Return(a) } }\n"
     "Do(r = rec{ a(7) b(rec{ a(1) b(5 % z) }) }) Do(n = rec{ a(4) b(rec{ a(3) b(2) }) })",
     " r=7 i=1734 n=4 z=0 ", true},
    // A method call always passes into a scope of its own: the same shape
    // through an object gives the same numbers.
    {"NestedMethodCalls",
     "Class { Name(K) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 0) } } "
     "Method { Name(m) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Return(a * 100 + b) } } }\n"
     "Variable { Name(o) New(K{ }) }\n"
     "Do(i = o.m{ a(7) b(o.m{ a(1) b(2) }) }) Do(r = o.m{ a(3) b(c{ a(1) b(o.m{ a(4) b(5) }) }) })",
     " r=805 i=802 n=0 z=0 ", false},
    // A constructor whose actual makes another object of its class: both
    // objects are made whole, the base class's constructor included (p.bb),
    // and the outer one gets its own v (31). z records each v met.
    {"AConstructorWhoseActualMakesItsClass",
     "Class { Name(B) Variable { Name(bb) Type(LongInt) } Constructor { Body { Do(bb = 1) } } }\n"
     "Class { Name(D) Base(B) Variable { Name(k) Type(LongInt) } "
     "Constructor { Argument { Name(v) Type(LongInt) } Body { Do(k = v) Do(z = z * 100 + v) } } }\n"
     "Function { Name(mk) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
     "Body { Variable { Name(p) New(D{ v(x) }) } Return(p.k * 10 + p.bb) } }\n"
     "Variable { Name(o) New(D{ v(mk{ x(3) }) }) }\n"
     "Do(r = o.k) Do(i = o.bb)",
     " r=31 i=1 n=0 z=331 ", false},
};

class NestedCallsTest : public ::testing::TestWithParam<NestedRow> {};

TEST_P(NestedCallsTest, KeepTheOuterCallsArguments) {
    const NestedRow& row = GetParam();
    const std::string script = std::string(kPair) + row.script;
    const std::string general = OutcomeOnEveryWay({row.name, script.c_str(), nullptr, row.reports});
    EXPECT_NE(general.find(row.values), std::string::npos) << general;
}

INSTANTIATE_TEST_SUITE_P(Calls, NestedCallsTest, ::testing::ValuesIn(kNestedRows),
                         [](const ::testing::TestParamInfo<NestedRow>& info) {
                             return std::string(info.param.name);
                         });

// The numbers of CallsOfCallsAndWrap, worked out here with the same
// wrapping arithmetic: its inner call of c must not change the outer
// call's first argument.
TEST(FlatCallsTest, CallsOfCallsGiveTheOuterCallsOwnArguments) {
    const auto wrap = [](int64_t number) { return static_cast<int32_t>(static_cast<uint32_t>(number)); };
    const auto c = [&](int32_t a, int32_t b) {
        return a > b ? wrap(int64_t{a} * 65537 - b) : wrap(int64_t{b} * 65537 + a);
    };
    const auto g = [&](int32_t k) { return wrap(int64_t{c(k, c(wrap(int64_t{k} * 40000), k + 1))} * 3); };
    int32_t r = 0, i = 0;
    for (int32_t n = 0; n < 8; ++n) {
        r = wrap(int64_t{r} + g(n * 7919) % 1000);
        i = c(i, n);
    }
    const FlatRow& row = kFlatRows[1];
    ASSERT_STREQ(row.name, "CallsOfCallsAndWrap");
    const std::string values = " r=" + std::to_string(r) + " i=" + std::to_string(i) + " n=8 ";
    const std::string outcome = OutcomeOnEveryWay(row);
    EXPECT_NE(outcome.find(values), std::string::npos) << values << " in " << outcome;
}

// The focus checks of a flat run, counted by hand: fib(k) makes one check
// per call, one per If and one per Return reached, so F(k) = 3 + F(k-1) +
// F(k-2) above 1 and 3 at 0 and 1 (the call, the If, the Then branch's
// Return): F(2) = 9, F(3) = 15, F(4) = 27. The loop adds its own: the
// Do(n = 0), then per turn the Break, the Do and the increment, and the
// last Break.
TEST(FlatCallsTest, FocusChecksCountedByHand) {
    const std::string script =
        std::string(kFib) + "Do(n = 0) While { Break(n >= 4) Do(r = r + fib{ k(4) }) Do(n++) }";
    const FlatRow row{"ByHand", script.c_str(), nullptr, false};
    bool reported = false;
    for (Mode mode : {Mode::kGeneral, Mode::kFlat}) {
        const std::string outcome = FlatOutcome(mode, row, reported);
        EXPECT_NE(outcome.find("checks:" + std::to_string(1 + 4 * (3 + 27) + 1) + " "), std::string::npos)
            << outcome;
        EXPECT_NE(outcome.find(" r=12 "), std::string::npos) << outcome;
    }
}

} // namespace
