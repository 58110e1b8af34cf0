function kespar_demo(pngfile)
%KESPAR_DEMO  Denoise a noisy piecewise constant signal by total variation and plot it.
%   kespar_demo
%   kespar_demo (pngfile)
%
%   KESPAR_DEMO makes a seeded piecewise-constant signal, adds Gaussian noise,
%   denoises it with kespar, prints a short summary (samples, lambda,
%   segments found, RMS error against the clean signal before and after,
%   time taken) and shows the three signals in a figure.
%
%   KESPAR_DEMO(PNGFILE) draws the figure without showing it and writes it
%   to the PNG file PNGFILE instead.
%
%   See also kespar.

tofile = nargin >= 1;
octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if octave
    rand('state', 4);
    randn('state', 4);
else
    rng(4);
end

% The clean signal: 10 segments of random lengths (at least 50 samples),
% each level 1 to 2.5 above or below the one before it.
n = 2000;
segments = 10;
lengths = 50 + diff([0 sort(randperm(n - 50 * segments, segments - 1)) n - 50 * segments]);
steps = (1 + 1.5 * rand(1, segments - 1)) .* sign(rand(1, segments - 1) - 0.5);
levels = cumsum([0 steps]);
clean = repelem(levels - mean(levels), lengths);
sigma = 0.5;
noisy = clean + sigma * randn(1, n);
lambda = 5;

kespar(noisy, 1, lambda);  % loads the module, so the time below is the call's own
tic;
denoised = kespar(noisy, n, lambda);
seconds = toc;

rms = @(e) sqrt(mean(e .^ 2));
fprintf('kespar: total-variation denoising of a noisy piecewise-constant signal\n');
fprintf('  samples           %d (noise sigma %g)\n', n, sigma);
fprintf('  lambda            %g\n', lambda);
fprintf('  segments found    %d (clean signal: %d)\n', 1 + nnz(diff(denoised)), ...
        1 + nnz(diff(clean)));
fprintf('  RMS error noisy   %.4f\n', rms(noisy - clean));
fprintf('  RMS error kespar  %.4f\n', rms(denoised - clean));
fprintf('  time              %.3f ms (%.0f ns per sample)\n', 1e3 * seconds, 1e9 * seconds / n);

if octave && tofile
    % Without a display the gnuplot toolkit draws; PNG output needs no Ghostscript.
    warnings = warning();
    restore = onCleanup(@() warning(warnings));
    warning('off', 'Octave:gnuplot-graphics');
    warning('off', 'print:nogs');
    graphics_toolkit('gnuplot');
end
if tofile
    fig = figure('visible', 'off');
else
    fig = figure();
end
plot(1:n, noisy, '.', 'color', [0.65 0.65 0.65], 'markersize', 3);
hold on;
plot(1:n, clean, 'k-', 'linewidth', 2);
plot(1:n, denoised, 'r-', 'linewidth', 1.5);
hold off;
xlim([1 n]);
xlabel('sample');
ylabel('value');
legend('noisy x', 'clean signal', 'denoised y', 'location', 'northoutside', ...
       'orientation', 'horizontal');
if ~tofile
    return;
end
set(fig, 'paperunits', 'inches', 'paperposition', [0 0 12.5 5]);
if octave
    print(fig, '-dpngcairo', '-r100', pngfile);
else
    print(fig, '-dpng', '-r100', pngfile);
end
close(fig);
fprintf('  plot              %s\n', pngfile);
end
