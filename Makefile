# Thin wrapper around CMake.  `make run` and `make test` install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
# make install, make uninstall: where (PREFIX) and into which staging tree (DESTDIR).
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build run test clean install uninstall deb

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
