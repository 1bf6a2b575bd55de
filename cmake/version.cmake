# The program's version, in one place: the native build's project version
# (and through it the package, the manual page and the metadata) and the web
# page's build both take it from here.
set(SPINDREL_VERSION 0.1)
