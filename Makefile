# The two commands of the README: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo bulletin sanitize clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The editor on a fresh copy of the sample installation in examples/.
demo: build
	rm -rf demo && mkdir -p demo && cp examples/* demo/
	GLM="$(CURDIR)/demo" ./$(BUILD)/glimcfg

# glimber on the demo installation, made from examples/ when there is none yet.
bulletin: build
	test -d demo || (mkdir -p demo && cp examples/* demo/)
	GLM="$(CURDIR)/demo" ./$(BUILD)/glimber

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DGLIM_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-sanitize demo
