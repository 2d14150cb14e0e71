# The commands of the README: `make demo`, `make test` and `make package`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build configure test demo bulletin sanitize package clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests are built even where the build directory was configured without them.
test: CONFIGURE = -DGLIM_BUILD_TESTS=ON
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The editor on a fresh copy of the sample installation in examples/: only glimcfg is built.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target glimcfg
	rm -rf demo && mkdir -p demo && cp examples/* demo/
	GLM="$(CURDIR)/demo" ./$(BUILD)/glimcfg

# glimber on the demo installation, made from examples/ when there is none yet.
bulletin: configure
	cmake --build $(BUILD) -j $(JOBS) --target glimber
	test -d demo || (mkdir -p demo && cp examples/* demo/)
	GLM="$(CURDIR)/demo" ./$(BUILD)/glimber

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DGLIM_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# The Debian package, build/glimber_<version>-1_<arch>.deb: the build is configured with Debian's
# hardening flags (PIE, BIND_NOW, fortify) first. `make package GLIM_BUILD_TESTS=OFF` leaves the tests
# out, as does a build directory configured with -DGLIM_BUILD_TESTS=OFF. Its time stamps are the
# changelog's date and cpack runs under umask 022, so one checkout always gives the same bytes, and
# the debug symbols go into build/glimber-dbgsym_<version>-1_<arch>.ddeb.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	  $(if $(GLIM_BUILD_TESTS),-DGLIM_BUILD_TESTS=$(GLIM_BUILD_TESTS)) \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && umask 022 && cpack -G DEB

clean:
	rm -rf $(BUILD) build-sanitize demo
