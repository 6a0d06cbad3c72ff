package com.lumivale.vetch;

/** A main class without main(String[]). */
public final class Main {
    private Main() {
    }

    public static void run() {
    }
}
