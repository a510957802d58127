# Writes index.html with the version of logo.js and of logo.wasm in the
# addresses it loads them from: the first 16 hex digits of each file's SHA-256,
# the same that web/serve.py checks before it serves a versioned address. So a
# cached page loads only the program it was built with.
#   cmake -DPAGE_SOURCE=index.html -DPAGE_DIR=<build folder> -P stamp_page.cmake
file(SHA256 ${PAGE_DIR}/logo.js js_sha)
file(SHA256 ${PAGE_DIR}/logo.wasm wasm_sha)
string(SUBSTRING ${js_sha} 0 16 LOGO_JS_VERSION)
string(SUBSTRING ${wasm_sha} 0 16 LOGO_WASM_VERSION)
configure_file(${PAGE_SOURCE} ${PAGE_DIR}/index.html @ONLY)
