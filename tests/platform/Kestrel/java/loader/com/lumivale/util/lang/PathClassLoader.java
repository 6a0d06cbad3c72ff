package com.lumivale.util.lang;

/** The system class loader the launcher names: delegates everything to its parent. */
public final class PathClassLoader extends ClassLoader {
    static {
        ClassLoader.registerAsParallelCapable();
    }

    public PathClassLoader(ClassLoader parent) {
        super(parent);
    }
}
