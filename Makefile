# Thin wrapper around CMake.  `make run` and `make test` install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
# make install, make uninstall: where (PREFIX) and into which staging tree (DESTDIR).
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build run test clean install uninstall deb web serve-web

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/melodeck

# The tests' editors keep their autosaved copies in a state folder of their own.
test: build
	@state=$$(mktemp -d); XDG_STATE_HOME=$$state ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); \
	status=$$?; rm -rf "$$state"; exit $$status

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -P desktop/uninstall.cmake

# A Debian package of the same install under /usr, in $(BUILD)/.
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# The editor as a web page in $(WEB)/page, built with Debian's em++ (no
# emscripten ports: nothing is downloaded) on the C libraries that
# scripts/build-web-deps.sh builds for WebAssembly into $(WEB_DEPS) (once:
# it leaves them alone while they are up to date).
WEB ?= build-web
WEB_DEPS ?= build-web/deps
export NODE_PATH := /usr/share/nodejs
web: deps
	@bash scripts/build-web-deps.sh $(abspath $(WEB_DEPS))
	emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release -DMELODECK_WEB_DEPS=$(abspath $(WEB_DEPS))
	cmake --build $(WEB) -j $(JOBS) --target melodeck-web melodeck-web-page

# Serves the page on this machine only, and says where.
PORT ?= 8023
serve-web: web
	@echo "Open http://127.0.0.1:$(PORT)/ in a browser (Ctrl+C stops the server)."
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory $(WEB)/page
