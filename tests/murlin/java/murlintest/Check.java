package murlintest;

/** What the scenario programs share: a failed check ends the program with status 1. */
final class Check {
    private Check() {}

    static void that(boolean condition, String what) {
        if (!condition) {
            System.out.println("FAILED: " + what);
            System.out.flush();
            System.exit(1);
        }
    }

    static void equal(long expected, long actual, String what) {
        that(expected == actual, what + ": expected " + expected + ", got " + actual);
    }

    static void pass() {
        System.out.println("PASS");
        System.out.flush();
    }
}
