function build_kespar(outdir)
%BUILD_KESPAR  Compile the kespar module with the host's own mex command.
%   BUILD_KESPAR compiles kespar.cpp and TV1D_denoise.cpp (in src/ beside
%   this file, or in gateway/ and kernel/ of the repository) into the kespar
%   module for the running host (kespar.mex in GNU Octave; kespar.mexa64,
%   kespar.mexw64, kespar.mexmaci64, kespar.mexmaci or, on Apple silicon,
%   kespar.mexmaca64 in MATLAB) and puts it in the folder of this file, beside
%   kespar.m and its help text.
%
%   BUILD_KESPAR(OUTDIR) puts the module and a copy of kespar.m in OUTDIR.
%
%   MATLAB builds use the 32-bit array-size interface (-compatibleArrayDims),
%   which the module is written for. Every build computes the same bits, so
%   the sources are compiled without contraction into fused multiply-adds
%   (-ffp-contract=off), without value-changing optimisations, and, on 32-bit
%   x86, with SSE2 arithmetic instead of x87. The flag matters most on Apple
%   silicon, where Xcode's clang fuses a multiply and an add into one
%   instruction by default; its linker signs the arm64 module, which macOS
%   requires, so the file must not be changed after the build.
%
%   Example:
%       build_kespar
%       y = kespar(randn(1, 1000), 1000, 2);

here = fileparts(mfilename('fullpath'));
if nargin < 1
    outdir = here;
end
if ~exist(outdir, 'dir')
    mkdir(outdir);
end

% The release archive has the sources and the export list in src/ beside
% this file; the repository has them in gateway/, kernel/ and mex/ beside its
% folder matlab/.
if exist(fullfile(here, 'src'), 'dir')
    [gateway, kernel, api] = deal(fullfile(here, 'src'));
else
    root = fileparts(here);
    gateway = fullfile(root, 'gateway');
    kernel = fullfile(root, 'kernel');
    api = fullfile(root, 'mex');
end
[~, target] = fileattrib(outdir);
[~, source] = fileattrib(here);
outdir = target.Name;

% The host's mex command hands its arguments to the compiler and the linker
% through a shell, and Octave's splits them at spaces: the sources are copied
% to a fresh folder and compiled there under plain names, and only the
% finished module is copied to OUTDIR.
work = tempname();
mkdir(work);
% The kernel's files are those that kernel_files.txt beside them names, one a
% line, less its empty lines and those that start with #; its .cpp files are
% compiled with the gateway.
copyfile(fullfile(gateway, 'kespar.cpp'), work);
copyfile(fullfile(api, 'mexFunction.map'), work);
sources = {'kespar.cpp'};
names = strtrim(strsplit(fileread(fullfile(kernel, 'kernel_files.txt')), char(10)));
names(cellfun('isempty', names) | strncmp(names, '#', 1)) = [];
for i = 1:numel(names)
    copyfile(fullfile(kernel, names{i}), work);
    [~, ~, ext] = fileparts(names{i});
    if strcmp(ext, '.cpp')
        sources{end+1} = names{i};
    end
end
module = ['kespar.' mexext()];
fpflags = '-ffp-contract=off -fno-fast-math';
if any(strcmp(computer('arch'), {'maci', 'glnx86', 'win32'}))
    fpflags = [fpflags ' -msse2 -mfpmath=sse'];
end

olddir = pwd();
cd(work);
cleanup = onCleanup(@() leave(olddir, work));
if exist('OCTAVE_VERSION', 'builtin')
    % Octave's mex runs mkoctfile, which takes its compiler flags from the
    % environment. The version script keeps mexFunction the only export.
    oldflags = getenv('CXXFLAGS');
    restore = onCleanup(@() setenv('CXXFLAGS', oldflags));
    setenv('CXXFLAGS', [strtrim(mkoctfile('-p', 'CXXFLAGS')) ' ' fpflags]);
    args = [{'-o', module}, sources];
    if isunix() && ~ismac()
        args{end+1} = '-Wl,--version-script=mexFunction.map';
    end
    mex(args{:});
else
    % MATLAB's mex exports mexFunction alone on every platform. Microsoft's
    % compiler neither contracts nor uses x87 on x86-64 under /fp:precise.
    cc = mex.getCompilerConfigurations('C++', 'Selected');
    if ~isempty(cc) && strncmpi(cc.ShortName, 'MSVC', 4)
        flags = 'COMPFLAGS=$COMPFLAGS /fp:precise';
    else
        flags = ['CXXFLAGS=$CXXFLAGS ' fpflags];
    end
    mex('-compatibleArrayDims', flags, '-output', 'kespar', sources{:});
end
copyfile(module, outdir);
if ~strcmp(outdir, source.Name)
    copyfile(fullfile(here, 'kespar.m'), outdir);
end

% The running session looks the name up afresh, so that the next call of
% kespar runs the new module, not kespar.m.
rehash();
clear('kespar');
fprintf('build_kespar: built %s for %s\n', fullfile(outdir, module), computer());
fprintf('  kespar runs it whenever that folder is on the path.\n');
end

% Returns to the folder OLDDIR and removes the build folder WORK.
function leave(olddir, work)
cd(olddir);
if exist('OCTAVE_VERSION', 'builtin')
    confirm_recursive_rmdir(false, 'local');
end
rmdir(work, 's');
end
